#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vf {

class AppContainer;

// Thrown when a provider that only start-up can supply is read without its
// start-up value.
class ProviderNotInitialized : public std::runtime_error {
  public:
    explicit ProviderNotInitialized(const QString& providerName)
        : std::runtime_error((providerName + QStringLiteral(" not initialized")).toStdString()) {}
};

// A global state object, created inside a container on first read. A
// provider without a factory has no value of its own and must be given one
// as a start-up override.
template <class T>
struct Provider {
    const char* name;
    std::function<std::shared_ptr<T>(AppContainer&)> create;
};

// The one container of the application's global state. It creates each
// provider's value on first read, keeps it until the container goes, and
// destroys values in the reverse order of their creation.
class AppContainer {
  public:
    AppContainer() = default;
    AppContainer(const AppContainer&) = delete;
    AppContainer& operator=(const AppContainer&) = delete;
    ~AppContainer();

    template <class T>
    void override(const Provider<T>& provider, std::shared_ptr<T> value) {
        Entry& e = entryFor(&provider);
        e.value = std::move(value);
        creationOrder_.push_back(&provider);
    }

    template <class T>
    T& read(const Provider<T>& provider) {
        return *readShared(provider);
    }

    template <class T>
    std::shared_ptr<T> readShared(const Provider<T>& provider) {
        Entry& e = entryFor(&provider);
        if (!e.value) {
            if (!provider.create) {
                throw ProviderNotInitialized(QString::fromLatin1(provider.name));
            }
            if (e.creating) {
                throw std::logic_error(std::string("cyclic provider read: ") + provider.name);
            }
            e.creating = true;
            std::shared_ptr<T> created;
            try {
                created = provider.create(*this);
            } catch (...) {
                e.creating = false;
                throw;
            }
            e.creating = false;
            e.value = created;
            creationOrder_.push_back(&provider);
            return created;
        }
        return std::static_pointer_cast<T>(e.value);
    }

    template <class T>
    bool contains(const Provider<T>& provider) const {
        auto it = entries_.find(&provider);
        return it != entries_.end() && it->second.value != nullptr;
    }

  private:
    struct Entry {
        std::shared_ptr<void> value;
        bool creating = false;
    };
    Entry& entryFor(const void* key) { return entries_[key]; }

    // Node-based, so references stay valid while a factory adds entries.
    std::unordered_map<const void*, Entry> entries_;
    // Keys in the order their values were set: dependencies come first.
    std::vector<const void*> creationOrder_;
};

}  // namespace vf
