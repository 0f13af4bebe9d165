// Must not compile: "float" is not a field type of the protocol.
#include "protocol/declare/Common.h"

#include "protocol/declare/Declare.inc"
KELTO_CATEGORY(packet4server, 编译检查)
KELTO_PACKET(错误类型, 1, 6)
    KELTO_FIELD(float, 数值, 2, 4)
KELTO_END
KELTO_END_CATEGORY
#include "protocol/declare/End.inc"
