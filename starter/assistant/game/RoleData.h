#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "protocol/PacketStream.h"
#include "starter/assistant/game/RoleClass.h"

namespace com::kelto::starter::game {

// One role of the account, as the server's role records describe it.
class RoleData {
public:
    // Bytes of one role record, in a role list and in the notice of a created role.
    static constexpr int RECORD_LENGTH = 94;

    RoleData() = default;

    // Reads the role record that starts at `start` in `stream`: id at 0, a NUL-ended UTF-8 name
    // in the 56 bytes at 4 (empty when they hold no NUL), class code at 61, level at 67.
    // Throws protocol::StreamError when the record's bytes are not all in the stream.
    static RoleData readRecord(protocol::PacketStream& stream, int start);

    std::int32_t getId() const { return id_; }
    void setId(std::int32_t id) { id_ = id; }
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    RoleClass getRoleClass() const { return roleClass_; }
    void setRoleClass(RoleClass roleClass) { roleClass_ = roleClass; }
    std::int32_t getLevel() const { return level_; }
    void setLevel(std::int32_t level) { level_ = level; }

    friend bool operator==(const RoleData&, const RoleData&) = default;

private:
    std::int32_t id_ = 0;
    std::string name_;
    RoleClass roleClass_;
    std::int32_t level_ = 0;
};

// Roles by id.
using RoleMap = std::map<std::int32_t, RoleData>;

}  // namespace com::kelto::starter::game
