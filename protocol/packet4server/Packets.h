#pragma once

// Every packet type the game server sends, as structs in their category namespaces.

// clang-format off
#include "protocol/declare/Common.h"

#include "protocol/declare/Declare.inc"
#include "protocol/packet4server/Tables.inc"
#include "protocol/declare/End.inc"
// clang-format on
