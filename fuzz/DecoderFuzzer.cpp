// Feeds arbitrary server bytes to the server decoder in chunks the input chooses, as the relay
// does: with recording listeners, to compare against the same bytes in one chunk, and with the
// assistant's own role listeners, whose failures the relay logs and goes past.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>
#include <vector>

#include "starter/assistant/GameAssistant.h"
#include "starter/relay/PacketDecoder.h"
#include "tests/support/Recorder.h"
#include "tests/support/ServerStream.h"

using namespace com::kelto;
using namespace com::kelto::starter;

namespace {

class QuietContext final : public GameContext {
public:
    explicit QuietContext(PacketDecoder& decoder) : decoder_(decoder) {}
    void sendToServer(const protocol::GamePacket&) override {}
    void addClientPacketListener(std::shared_ptr<PacketListener>) override {}
    void addServerPacketListener(std::shared_ptr<PacketListener> listener) override {
        decoder_.addPacketListener(std::move(listener));
    }

private:
    PacketDecoder& decoder_;
};

class QuietControl final : public game::WindowControl {
public:
    void setRoleData(const game::RoleData&) override {}
    void setTitle(const std::string&) override {}
};

class QuietStage final : public game::Stage {
public:
    void hide() override {}
};

// Hands `stream` to `decoder` in chunks that end at `cuts`, each chunk a copy of its own; stops
// after the first failure when `stopOnFailure`. Returns whether a chunk failed.
bool feed(PacketDecoder& decoder, std::span<const std::uint8_t> stream,
          const std::vector<std::size_t>& cuts, bool stopOnFailure) {
    bool failed = false;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
        const auto part = stream.subspan(from, to - from);
        std::vector<std::uint8_t> chunk(part.begin(), part.end());
        from = to;
        try {
            decoder.process(chunk);
        } catch (const std::exception&) {
            failed = true;  // the relay logs it and goes on with the next chunk
            if (stopOnFailure) {
                break;
            }
        }
        // What is kept is the start of one packet, whose length fits 16 bits.
        if (decoder.remainder().size() > 0xFFFF) {
            std::abort();
        }
    }
    return failed;
}

struct Run {
    sample::Deliveries log;
    bool failed = false;
    std::vector<std::uint8_t> remainder;
};

// Up to the first failure only: after one the decoder goes on from a point that depends on
// the chunking.
Run record(std::span<const std::uint8_t> stream, const std::vector<std::size_t>& cuts) {
    Run run;
    PacketDecoder decoder("Tunnel Server Decoder", false);
    sample::recordRolePackets(decoder, run.log);
    run.failed = feed(decoder, stream, cuts, true);
    run.remainder = decoder.remainder();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 12));
    for (std::size_t& cut : cuts) {
        cut = input.ConsumeIntegralInRange<std::size_t>(0, 8192);
    }
    // Either the bytes alone, or the bytes written over a recorded server stream, which takes
    // the decoder through well-formed traffic with damage at one place.
    const bool overRecorded = input.ConsumeBool();
    const std::size_t offset = input.ConsumeIntegral<std::uint16_t>();
    std::vector<std::uint8_t> stream = input.ConsumeRemainingBytes<std::uint8_t>();
    if (overRecorded) {
        static const std::vector<std::uint8_t> recorded = sample::recordedServerStream(1, 1).bytes;
        std::vector<std::uint8_t> damaged = recorded;
        const std::size_t from = offset % damaged.size();
        std::copy_n(stream.begin(), std::min(stream.size(), damaged.size() - from),
                    damaged.begin() + static_cast<std::ptrdiff_t>(from));
        stream = std::move(damaged);
    }
    std::size_t at = 0;
    for (std::size_t& cut : cuts) {
        at = std::min(stream.size(), at + cut);
        cut = at;
    }

    // The same bytes give the same calls, and fail at the same packet, however they are cut.
    const Run whole = record(stream, {});
    const Run split = record(stream, cuts);
    if (whole.log != split.log || whole.failed != split.failed) {
        std::abort();
    }
    if (!whole.failed && whole.remainder != split.remainder) {
        std::abort();
    }

    // The assistant's listeners on whatever the bytes say.
    PacketDecoder decoder("Tunnel Server Decoder", false);
    QuietStage stage;
    QuietContext context(decoder);
    QuietControl control;
    GameAssistant assistant(
        stage, [](std::function<void()>) {}, context, control);
    assistant.initialize();
    feed(decoder, stream, cuts, false);
    return 0;
}
