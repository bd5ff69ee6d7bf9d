#pragma once

// Discovery works with the wire records' Device and protocol version.
#include "app/net/peers/wire_records.h"
