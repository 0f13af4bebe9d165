// Must not compile: only a byte array field can be raw.
#include "protocol/declare/Common.h"

#define KELTO_TABLE                        \
    KELTO_CATEGORY(packet4server, 编译检查) \
    KELTO_PACKET(错误标记, 1, 6)            \
    KELTO_FIELD(int, 数值, 2, 4, Raw)      \
    KELTO_END                              \
    KELTO_END_CATEGORY

#include "protocol/declare/Declare.inc"
KELTO_TABLE
#include "protocol/declare/End.inc"

#include "protocol/declare/Define.inc"
KELTO_TABLE
#include "protocol/declare/End.inc"
