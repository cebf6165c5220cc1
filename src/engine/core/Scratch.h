#pragma once
#include <utility>
#include <vector>

namespace engine {

/// A vector borrowed for one call and handed back with its capacity kept, for lists a frame builds
/// again and again (instantiating a template, flushing destroyed objects). Re-entrant: a hook run
/// while one is borrowed may borrow another.
template <class T>
class Scratch {
public:
    Scratch() {
        auto& spares = Spares();
        if (!spares.empty()) {
            v_ = std::move(spares.back());
            spares.pop_back();
        }
    }
    ~Scratch() {
        v_.clear();
        Spares().push_back(std::move(v_));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<T>& operator*() { return v_; }
    std::vector<T>* operator->() { return &v_; }

private:
    static std::vector<std::vector<T>>& Spares() {
        thread_local std::vector<std::vector<T>> spares;
        return spares;
    }
    std::vector<T> v_;
};

}  // namespace engine
