// The records are plain data; this unit keeps the header compiled on its own.
#include "records/server_records.h"
