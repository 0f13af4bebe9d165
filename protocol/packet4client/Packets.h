#pragma once

// Every packet type the game client sends, as structs in their category namespaces.

// clang-format off
#include "protocol/declare/Common.h"

#include "protocol/declare/Declare.inc"
#include "protocol/packet4client/Tables.inc"
#include "protocol/declare/End.inc"
// clang-format on
