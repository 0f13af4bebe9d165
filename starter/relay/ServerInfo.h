#pragma once

#include <string>

namespace com::kelto::starter {

// The chosen game server, as the server list shows it, with the login's ticket.
class ServerInfo {
public:
    ServerInfo(std::string areaName, std::string ip, int port, std::string ticket)
        : areaName_(std::move(areaName)),
          ip_(std::move(ip)),
          port_(port),
          ticket_(std::move(ticket)) {}

    // The server entry's name; passed to the game client.
    const std::string& getAreaName() const { return areaName_; }
    // Host name or dotted IPv4 address of the game server.
    const std::string& getIp() const { return ip_; }
    // TCP port of the game server; not checked here.
    int getPort() const { return port_; }
    // The login reply's ticket; passed to the game client.
    const std::string& getTicket() const { return ticket_; }

private:
    std::string areaName_;
    std::string ip_;
    int port_;
    std::string ticket_;
};

}  // namespace com::kelto::starter
