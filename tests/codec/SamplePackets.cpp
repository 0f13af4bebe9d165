#include "tests/codec/SamplePackets.h"

// clang-format off
#include "protocol/declare/Define.inc"
#include "tests/codec/SamplePackets.def"
#include "protocol/declare/End.inc"
// clang-format on
