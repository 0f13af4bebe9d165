#pragma once

// Every packet type the game client sends, as structs in their category namespaces.

// The tables are read in this order, once per mode.
// clang-format off
#include "protocol/declare/Common.h"

#include "protocol/declare/Declare.inc"
#include "protocol/packet4client/登陆网关.def"
#include "protocol/packet4client/基本功能.def"
#include "protocol/packet4client/技能相关.def"
#include "protocol/packet4client/外置扩展.def"
#include "protocol/packet4client/未知功能.def"
#include "protocol/packet4client/交易相关.def"
#include "protocol/packet4client/任务相关.def"
#include "protocol/packet4client/商城相关.def"
#include "protocol/packet4client/师徒相关.def"
#include "protocol/packet4client/特色玩法.def"
#include "protocol/packet4client/社交相关.def"
#include "protocol/packet4client/组队相关.def"
#include "protocol/packet4client/行会相关.def"
#include "protocol/packet4client/装备相关.def"
#include "protocol/packet4client/邮箱相关.def"
#include "protocol/packet4client/龙卫相关.def"
#include "protocol/declare/End.inc"
// clang-format on
