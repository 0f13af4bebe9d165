// The stand-in for the Windows per-user protection: AES-256-GCM under a random key of the
// user's own, kept in the user's keyring through libsecret. Only someone who can open that
// keyring, that is the same user in the same session, can open a blob.

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/DataProtection.h"
#include "platform/ProtectionEnvelope.h"

namespace com::kelto::platform {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = DataProtectionError::Kind;

DataProtectionError unavailable(const std::string& what) {
    return {Kind::unavailable, what};
}

DataProtectionError unreadable(const std::string& what) {
    return {Kind::unreadable, what};
}

struct Release {
    void operator()(gpointer object) const { g_object_unref(object); }
    void operator()(GError* error) const { g_error_free(error); }
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

using Key = EnvelopeKey;

// The key's item in the keyring, of our own schema; "version" is that of the blobs it opens.
const SecretSchema* keySchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.kelto.starter.DataProtection";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"version", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}
constexpr const char* KEY_VERSION = "1";

void completed(GObject*, GAsyncResult* result, gpointer into) {
    *static_cast<GAsyncResult**>(into) = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean expired(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

// The keyring, for one protection or unprotection: its calls run one at a time, each to its
// end, on a main context of their own, so the caller's event loop is neither needed nor run
// meanwhile. libsecret keeps its connection to the service for the whole process, bound to
// the context it was made on: that context lives as long.
class Keyring {
public:
    explicit Keyring(Clock::time_point deadline) : lock_(mutex()), deadline_(deadline) {
        g_main_context_push_thread_default(context());
    }
    Keyring(const Keyring&) = delete;
    Keyring& operator=(const Keyring&) = delete;
    ~Keyring() { g_main_context_pop_thread_default(context()); }

    // Throws DataProtectionError (unavailable) for a keyring that would have to ask the user.
    void requireOpen();
    // The key, or none when the keyring holds none.
    std::optional<Key> lookupKey();
    void storeKey(const Key& key);

private:
    static GMainContext* context() {
        static GMainContext* const made = g_main_context_new();
        return made;
    }
    static std::mutex& mutex() {
        static std::mutex made;
        return made;
    }

    // Runs one asynchronous libsecret call: `start(cancellable, callback, data)` begins it and
    // `finish(result, error)` takes its outcome. The call is cancelled at the deadline.
    // Throws DataProtectionError (unavailable), beginning with `what`, when it fails.
    template <typename Start, typename Finish>
    auto call(const char* what, Start start, Finish finish);

    std::lock_guard<std::mutex> lock_;
    Clock::time_point deadline_;
};

template <typename Start, typename Finish>
auto Keyring::call(const char* what, Start start, Finish finish) {
    // Rounded up: the timer counts whole milliseconds, and the call must last to the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    Owned<GCancellable> cancellable(g_cancellable_new());
    Owned<GSource> timer(
        g_timeout_source_new(static_cast<guint>(std::max<decltype(left)>(left, 0))));
    g_source_set_callback(timer.get(), expired, cancellable.get(), nullptr);
    g_source_attach(timer.get(), context());

    GAsyncResult* result = nullptr;
    start(cancellable.get(), completed, &result);
    // A cancelled call still ends, with an error, so this wait ends soon after the deadline.
    while (result == nullptr) {
        g_main_context_iteration(context(), TRUE);
    }
    const Owned<GAsyncResult> owned(result);

    GError* error = nullptr;
    auto outcome = finish(result, &error);
    if (error != nullptr) {
        const Owned<GError> failed(error);
        if (g_cancellable_is_cancelled(cancellable.get())) {
            throw unavailable(std::string(what) + ": the keyring did not answer in time");
        }
        throw unavailable(std::string(what) + ": " + error->message);
    }
    return outcome;
}

// The Secret Service unlocks a locked collection, and makes a missing default one, with a
// prompt on the user's display: such a keyring counts as unavailable instead. libsecret's file
// backend (SECRET_BACKEND=file) has nothing to unlock and never prompts.
void Keyring::requireOpen() {
    if (g_strcmp0(g_getenv("SECRET_BACKEND"), "file") == 0) {
        return;
    }
    const Owned<SecretService> service(call(
        "cannot reach the keyring",
        [](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancellable, callback, data);
        },
        secret_service_get_finish));
    const Owned<SecretCollection> collection(call(
        "cannot find the default keyring",
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_collection_for_alias(service.get(), SECRET_COLLECTION_DEFAULT,
                                        SECRET_COLLECTION_NONE, cancellable, callback, data);
        },
        secret_collection_for_alias_finish));
    if (collection == nullptr) {
        throw unavailable("the keyring has no default collection");
    }
    if (secret_collection_get_locked(collection.get())) {
        throw unavailable("the keyring is locked");
    }
}

std::optional<Key> Keyring::lookupKey() {
    const Owned<SecretValue> value(call(
        "cannot read the key from the keyring",
        [](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_password_lookup(keySchema(), cancellable, callback, data, "version", KEY_VERSION,
                                   static_cast<const char*>(nullptr));
        },
        secret_password_lookup_binary_finish));
    if (value == nullptr) {
        return std::nullopt;
    }
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    // Never replaced: the blobs made with it would be lost for good.
    if (size != Key::SIZE) {
        throw unavailable("the keyring holds a key of the wrong size");
    }
    Key key;
    std::memcpy(key.bytes.data(), bytes, Key::SIZE);
    return key;
}

void Keyring::storeKey(const Key& key) {
    const Owned<SecretValue> value(secret_value_new(
        reinterpret_cast<const gchar*>(key.bytes.data()), Key::SIZE, "application/octet-stream"));
    call(
        "cannot store the key in the keyring",
        [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_password_store_binary(keySchema(), SECRET_COLLECTION_DEFAULT,
                                         "kelto-starter data protection key", value.get(),
                                         cancellable, callback, data, "version", KEY_VERSION,
                                         static_cast<const char*>(nullptr));
        },
        secret_password_store_finish);
}

// Held while the key is looked for once more and made: two launchers that both found none
// would otherwise both make one, and the blobs of the first would never open again. The lock
// is the user's own file in the user's runtime folder; closing it releases the lock.
class KeyCreationLock {
public:
    explicit KeyCreationLock(Clock::time_point deadline) {
        const std::string path = std::string(g_get_user_runtime_dir()) + "/kelto-starter-key.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw unavailable("cannot open " + path + ": " + std::strerror(errno));
        }
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                ::close(fd_);
                throw unavailable("cannot lock " + path + ": " + std::strerror(error));
            }
            if (Clock::now() >= deadline) {
                ::close(fd_);
                throw unavailable("another launcher is still making the key");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    KeyCreationLock(const KeyCreationLock&) = delete;
    KeyCreationLock& operator=(const KeyCreationLock&) = delete;
    ~KeyCreationLock() { ::close(fd_); }

private:
    int fd_ = -1;
};

// A keyring that does not answer, or one that shows a prompt on the display after all, would
// otherwise freeze the window that asked: every call is cancelled at the caller's deadline.
Key keyForProtection(ProtectionDeadline deadline) {
    Keyring keyring(deadline);
    keyring.requireOpen();
    if (auto key = keyring.lookupKey()) {
        return *key;
    }
    const KeyCreationLock lock(deadline);
    if (auto key = keyring.lookupKey()) {
        return *key;
    }
    Key made;
    if (RAND_bytes(made.bytes.data(), static_cast<int>(made.bytes.size())) != 1) {
        throw unavailable("no random bytes for a key");
    }
    keyring.storeKey(made);
    return made;
}

}  // namespace

std::vector<std::uint8_t> protectData(std::span<const std::uint8_t> data,
                                      ProtectionDeadline deadline) {
    return sealEnvelope(data, keyForProtection(deadline));
}

std::vector<std::uint8_t> unprotectData(std::span<const std::uint8_t> blob,
                                        ProtectionDeadline deadline) {
    // The envelope is checked before the keyring is asked for anything.
    checkEnvelope(blob);
    const std::optional<Key> key = [deadline] {
        Keyring keyring(deadline);
        keyring.requireOpen();
        return keyring.lookupKey();
    }();
    if (!key) {
        throw unreadable("the keyring holds no key for the blob");
    }
    return openEnvelope(blob, *key);
}

}  // namespace com::kelto::platform
