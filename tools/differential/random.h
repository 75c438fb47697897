// random.h - the driver's own random numbers: splitmix64, a fixed algorithm,
// so that a seed gives the same documents and edits with any compiler and
// standard library.
#ifndef XMLPARSER_DIFFERENTIAL_RANDOM_H
#define XMLPARSER_DIFFERENTIAL_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace differential {

class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}

    // A stream of its own for part `part` of the work of seed `seed`, so that
    // what one part draws never shifts another part's numbers.
    static Random forPart(uint64_t seed, uint64_t part) {
        Random r(seed * 0x9E3779B97F4A7C15ULL ^ (part + 0x632BE59BD9B4E019ULL));
        r.next();
        return r;
    }

    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 to n - 1 (0 for n = 0).
    unsigned below(unsigned n) { return n ? static_cast<unsigned>(next() % n) : 0; }
    // -1 to n, the out-of-range values included.
    int index(int n) { return static_cast<int>(below(static_cast<unsigned>(n) + 2)) - 1; }
    bool percent(unsigned p) { return below(100) < p; }

    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<unsigned>(N))];
    }

private:
    uint64_t state;
};

}  // namespace differential

#endif
