// The interrupt-driven serial driver: everything its users call.
#pragma once
#include "serial/driver/com_line.h"
#include "serial/driver/com_open.h"
#include "serial/driver/com_ports.h"
#include "serial/driver/com_receive.h"
#include "serial/driver/com_self_test.h"
#include "serial/driver/com_start.h"
#include "serial/driver/com_transmit.h"
