// The entry points of the ZRVeskRobot library.
#include "VeskRobot.h"

ZCOM_EXPORT_SERVER(zelmar::robot::VeskRobotModule())
