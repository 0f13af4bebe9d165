#pragma once

#include <stdexcept>

#include "protocol/FieldValue.h"
#include "protocol/PacketInfo.h"
#include "protocol/PacketStream.h"

namespace com::kelto::protocol {

// A writer of a plain field handed no value.
class MissingValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The encoder of one field type. Stateless: made once by the registry, shared by all threads.
class DelegateWriter {
public:
    virtual ~DelegateWriter() = default;

    // The value type this writer declares; the registry files the writer under it.
    virtual ValueType valueType() const = 0;

    // Writes the field's value at fieldInfo.position (when above 0) or where the previous field
    // ended. Throws FieldTypeError for a value of another kind (before anything is done),
    // MissingValueError, and the stream's errors.
    virtual void write(PacketStream& stream, const PacketFieldInfo& fieldInfo,
                       const FieldValue& value) const = 0;
};

}  // namespace com::kelto::protocol
