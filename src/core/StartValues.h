#pragma once

#include <atomic>
#include <tuple>
#include <utility>

#include "core/Observable.h"

// The start values of a file's globals. Each global is defined with its start value; a
// StartValues defined after them copies those values while the program starts, and
// restore() puts the copies back (test resets), so a start value is written once, where
// its global is defined. An Observable gets its value back without telling its listeners.
template <typename... Globals> class StartValues
{
public:
    explicit StartValues(Globals &...globals)
        : m_globals(globals...)
        , m_values(valueOf(globals)...)
    {
    }

    void restore() const { restoreEach(std::index_sequence_for<Globals...> {}); }

private:
    template <typename T> struct Stored
    {
        using type = T;
    };
    template <typename T> struct Stored<Observable<T>>
    {
        using type = T;
    };
    template <typename T> struct Stored<std::atomic<T>>
    {
        using type = T;
    };

    template <typename T> static const T &valueOf(const T &global) { return global; }
    template <typename T> static const T &valueOf(const Observable<T> &global)
    {
        return global.value();
    }
    template <typename T> static T valueOf(const std::atomic<T> &global) { return global.load(); }

    template <typename T> static void put(T &global, const T &value) { global = value; }
    template <typename T> static void put(Observable<T> &global, const T &value)
    {
        global.reset(value);
    }
    template <typename T> static void put(std::atomic<T> &global, const T &value)
    {
        global.store(value);
    }

    template <std::size_t... I> void restoreEach(std::index_sequence<I...>) const
    {
        (put(std::get<I>(m_globals), std::get<I>(m_values)), ...);
    }

    std::tuple<Globals &...> m_globals;
    std::tuple<typename Stored<Globals>::type...> m_values;
};
