#pragma once

#include "protocol/declare/Common.h"

// clang-format off
#include "protocol/declare/Declare.inc"
#include "tests/codec/SamplePackets.def"
#include "protocol/declare/End.inc"
// clang-format on
