#pragma once

#include "protocol/FieldValue.h"
#include "protocol/PacketInfo.h"
#include "protocol/PacketStream.h"

namespace com::kelto::protocol {

// The decoder of one field type. Stateless: made once by the registry, shared by all threads.
class DelegateReader {
public:
    virtual ~DelegateReader() = default;

    // The value type this reader declares; the registry files the reader under it.
    virtual ValueType valueType() const = 0;

    // Moves to fieldInfo.position when it is above 0, then reads the field's value.
    // Throws the stream's errors.
    virtual FieldValue read(PacketStream& stream, const PacketFieldInfo& fieldInfo) const = 0;
};

}  // namespace com::kelto::protocol
