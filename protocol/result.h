// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "failure.h"

#include <optional>
#include <utility>

// A value, or the Failure that kept it from being made: what parsers and stores give. A small
// stand-in for C++23's std::expected<T, Failure>, which neither compiler the project builds
// with offers in C++17. True when it holds a value; failure() is a None Failure then.
template <typename T> class Result
{
public:
    Result(T value)
        : stored(std::move(value))
    {}
    // A Failure of kind None would be a result with neither: it stands for "no value" with no
    // reason and reads as Failure::Kind::None from failure().
    Result(Failure failure)
        : reason(std::move(failure))
    {}

    bool hasValue() const { return stored.has_value(); }
    explicit operator bool() const { return hasValue(); }

    const T &value() const & { return *stored; }
    T &value() & { return *stored; }
    T &&value() && { return std::move(*stored); }
    const T &operator*() const & { return *stored; }
    T &operator*() & { return *stored; }
    const T *operator->() const { return &*stored; }
    T *operator->() { return &*stored; }

    const Failure &failure() const { return reason; }
    // The value as an optional, for callers that keep one.
    std::optional<T> toOptional() const & { return stored; }
    std::optional<T> toOptional() && { return std::move(stored); }

private:
    std::optional<T> stored;
    Failure reason;
};
