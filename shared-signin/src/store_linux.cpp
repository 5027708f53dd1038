// The credential store on Linux: the Secret Service through libsecret.
#include "shared_signin/store.hpp"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

namespace tavro::shared_signin {
namespace {

// Cancels the store call when it runs past its bound, so a frozen daemon never holds us for
// D-Bus's own 50 s.
class Deadline {
public:
    // The timer thread starts in the constructor body, after the mutex, condition variable and
    // flag it uses are initialised. It waits for done_ or the bound, whichever comes first; only
    // the bound cancels.
    explicit Deadline(std::chrono::milliseconds bound) : cancellable_(g_cancellable_new()) {
        timer_ = std::thread([this, bound] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, bound, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        });
    }
    // Order matters: done_ is set under the mutex so the timer cannot miss the wake-up, and the
    // join comes before the unref because the timer may still be using the object.
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        timer_.join();
        g_object_unref(cancellable_);
    }
    GCancellable* cancellable() const { return cancellable_; }
    bool passed() const { return g_cancellable_is_cancelled(cancellable_); }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread timer_;
};

template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p) g_object_unref(p);
    }
};

// One store operation. The deadline starts on construction and is shared by the calls made through
// the session, so open, search and delete together get store_call_bound, not each. Members are
// destroyed in reverse order, so the collection and service are released before the deadline.
struct Session {
    const CredentialIds& ids;
    Deadline deadline{store_call_bound};
    SecretSchema schema{};
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    Ref<SecretService> service;
    Ref<SecretCollection> collection;

    explicit Session(const CredentialIds& i) : ids(i) {
        // The schema and the table borrow the strings of `ids`, and the table has no free
        // functions, so `ids` must outlive the session unchanged.
        schema.name = ids.service.c_str();
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(ids.service.c_str()));
        g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>(ids.user.c_str()));
    }
    ~Session() { g_hash_table_unref(attributes); }

    // Takes ownership of `err` and frees it; null is allowed and gives "failed". Once the deadline
    // has passed, the timeout text replaces whatever message the cancelled call left.
    StoreError error(GError* err) {
        std::string text = deadline.passed() ? "credential store: no answer in time"
                                             : std::string("credential store: ") + (err ? err->message : "failed");
        if (err) g_error_free(err);
        return {text};
    }

    // Opens the service and the default collection; refuses a locked one. A missing default
    // collection leaves `collection` empty.
    std::optional<StoreError> open() {
        GError* err = nullptr;
        service.p = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                             deadline.cancellable(), &err);
        if (!service.p) return error(err);
        collection.p = secret_collection_for_alias_sync(service.p, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                        deadline.cancellable(), &err);
        if (err) return error(err);
        // A locked keyring answers searches with "nothing found"; we never prompt, so refuse.
        if (collection.p && secret_collection_get_locked(collection.p))
            return StoreError{"credential store: the default collection is locked"};
        return std::nullopt;
    }

    // Needs a non-empty `collection`, so callers check it after open(). On success the caller owns
    // the list and its items, and a null list means no match.
    std::variant<GList*, StoreError> search(SecretSearchFlags flags) {
        GError* err = nullptr;
        GList* items = secret_collection_search_sync(collection.p, &schema, attributes, flags, deadline.cancellable(), &err);
        if (err) {
            g_list_free_full(items, g_object_unref);
            return error(err);
        }
        return items;
    }
};

}  // namespace

// Three outcomes: the text, an empty optional when there is no collection or entry, or an error.
std::variant<std::optional<std::string>, StoreError> read_secret_text(const CredentialIds& ids) {
    Session s(ids);
    if (auto e = s.open()) return *e;
    if (!s.collection.p) return std::optional<std::string>{};
    // Without SECRET_SEARCH_ALL libsecret returns at most one item, so looking at the head of the
    // list is enough.
    auto found = s.search(static_cast<SecretSearchFlags>(SECRET_SEARCH_LOAD_SECRETS));
    if (auto* e = std::get_if<StoreError>(&found)) return *e;
    GList* items = std::get<GList*>(found);
    std::optional<std::string> text;
    std::optional<StoreError> failure;
    if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize len = 0;
            const gchar* bytes = secret_value_get(value, &len);
            // Copied with its length, since a secret may contain null bytes, and before the unref
            // that releases the buffer.
            text.emplace(bytes ? std::string(bytes, len) : std::string());
            secret_value_unref(value);
        } else {
            failure = StoreError{"credential store: the entry's secret cannot be read"};
        }
    }
    g_list_free_full(items, g_object_unref);
    if (failure) return *failure;
    return text;
}

// Text that fails parsing or validation, such as a record with v = 2, counts as no record; only a
// store failure is an error.
RecordRead read_shared_record(const CredentialIds& ids) {
    auto secret = read_secret_text(ids);
    if (auto* e = std::get_if<StoreError>(&secret)) return *e;
    const auto& text = std::get<std::optional<std::string>>(secret);
    if (!text) return NoRecord{};
    auto record = parse_record(*text);
    if (!record || !is_valid_record(*record)) return NoRecord{};
    return *record;
}

std::optional<StoreError> write_shared_record(const CredentialIds& ids, const std::string& json) {
    Session s(ids);
    if (auto e = s.open()) return e;
    if (!s.collection.p) return StoreError{"credential store: no default collection"};
    SecretValue* value = secret_value_new(json.data(), static_cast<gssize>(json.size()), "text/plain");
    GError* err = nullptr;
    // REPLACE overwrites an item with the same attributes, so a repeated write does not add a
    // second entry.
    SecretItem* item = secret_item_create_sync(s.collection.p, &s.schema, s.attributes, ids.service.c_str(), value,
                                               SECRET_ITEM_CREATE_REPLACE, s.deadline.cancellable(), &err);
    secret_value_unref(value);
    if (!item) return s.error(err);
    g_object_unref(item);
    return std::nullopt;
}

std::optional<StoreError> delete_shared_record(const CredentialIds& ids) {
    Session s(ids);
    if (auto e = s.open()) return e;
    // Without a collection there is nothing to delete, so this is success; a write in the same
    // state is an error.
    if (!s.collection.p) return std::nullopt;
    // Asks for every match, not just the first, so duplicate entries go too.
    auto found = s.search(SECRET_SEARCH_ALL);
    if (auto* e = std::get_if<StoreError>(&found)) return *e;
    GList* items = std::get<GList*>(found);
    std::optional<StoreError> failure;
    // Stops at the first failure; items deleted before it stay deleted.
    for (GList* l = items; l && !failure; l = l->next) {
        GError* err = nullptr;
        if (!secret_item_delete_sync(static_cast<SecretItem*>(l->data), s.deadline.cancellable(), &err))
            failure = s.error(err);
    }
    g_list_free_full(items, g_object_unref);
    return failure;
}

}  // namespace tavro::shared_signin
