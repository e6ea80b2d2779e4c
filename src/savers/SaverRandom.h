#pragma once

#include <cstdint>
#include <random>
#include <utility>

// The random numbers a saver draws: nextInt(n) is uniform over 0 to n - 1 (0 when n is 0
// or less), nextDouble uniform over [0, 1). The jukebox seeds it from the system's entropy;
// tests pass a fixed seed to get a repeatable run.
class SaverRandom
{
public:
    SaverRandom()
        : m_engine(std::random_device {}())
    {
    }
    explicit SaverRandom(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    int nextInt(int n)
    {
        if (n <= 1) {
            return 0;
        }
        return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
    }
    double nextDouble() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }
    bool nextBool() { return nextInt(2) == 1; }

    // Puts the items of a list (anything with size() and operator[]) in a uniformly random
    // order.
    template <typename List> void shuffle(List &list)
    {
        for (int i = static_cast<int>(list.size()) - 1; i > 0; --i) {
            const int j = nextInt(i + 1);
            if (j != i) {
                std::swap(list[i], list[j]);
            }
        }
    }

private:
    std::mt19937 m_engine;
};
