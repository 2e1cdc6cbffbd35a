#include "engine/ui/label.h"
