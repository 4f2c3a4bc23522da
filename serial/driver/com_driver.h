// The interrupt-driven serial driver: everything its users call.
#pragma once
#include "serial/com_line.h"
#include "serial/com_open.h"
#include "serial/com_ports.h"
#include "serial/com_receive.h"
#include "serial/com_self_test.h"
#include "serial/com_start.h"
#include "serial/com_transmit.h"
