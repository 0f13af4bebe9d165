#pragma once

// Shared by the three modes of the packet tables (see README.md in this folder).

#include <cstdint>
#include <span>
#include <string_view>

#include "protocol/FieldValue.h"
#include "protocol/GamePacket.h"
#include "protocol/PacketType.h"

#define KELTO_FIELD_TYPE_boolean bool
#define KELTO_FIELD_TYPE_byte std::int8_t
#define KELTO_FIELD_TYPE_short std::int16_t
#define KELTO_FIELD_TYPE_int std::int32_t
#define KELTO_FIELD_TYPE_long std::int64_t
#define KELTO_FIELD_TYPE_bytes ::com::kelto::protocol::Bytes
#define KELTO_FIELD_TYPE_String ::com::kelto::protocol::Text
#define KELTO_FIELD_TYPE_Point ::com::kelto::protocol::PointRef
#define KELTO_FIELD_TYPE(word) KELTO_FIELD_TYPE_##word

#define KELTO_STRINGIFY(x) #x
#define KELTO_FIRST(first, ...) first
#define KELTO_AFTER_FIRST(first, ...) __VA_ARGS__

#define KELTO_SOURCE_packet4client ::com::kelto::protocol::PacketSource::Client
#define KELTO_SOURCE_packet4server ::com::kelto::protocol::PacketSource::Server
