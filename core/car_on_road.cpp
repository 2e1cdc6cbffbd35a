#include "core/car_on_road.h"
