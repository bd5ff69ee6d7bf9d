#pragma once

// Discovery works with the wire records' Device and protocol version.
#include "app/net/wire_records.h"
