// One owner per OS handle: a move-only type that closes it exactly once. The
// traits say what the handle is, what "none" looks like and how it is closed.
#pragma once

#include <utility>

namespace tabeliks {

template <class T>
class Unique {
public:
    using Handle = typename T::Handle;
    explicit Unique(Handle h = T::Invalid()) : h_(h) {}
    Unique(Unique&& o) noexcept : h_(o.Release()) {}
    Unique& operator=(Unique&& o) noexcept {
        Reset(o.Release());
        return *this;
    }
    ~Unique() { Reset(); }
    Handle Get() const { return h_; }
    Handle Release() { return std::exchange(h_, T::Invalid()); }
    void Reset(Handle h = T::Invalid()) {
        if (h_ != T::Invalid()) T::Close(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != T::Invalid(); }

private:
    Handle h_;
};

}  // namespace tabeliks
