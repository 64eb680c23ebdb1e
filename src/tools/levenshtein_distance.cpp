// Edit distance by the classic dynamic programme, kept to two rows of the matrix.
#include "tools/levenshtein_distance.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

int levenshteinDistance(char const* a, char const* b)
{
    std::size_t const la = a != nullptr ? std::strlen(a) : 0;
    std::size_t const lb = b != nullptr ? std::strlen(b) : 0;
    if (la == 0)
        return static_cast<int>(lb);
    if (lb == 0)
        return static_cast<int>(la);

    // Row i holds the distances between the first i bytes of `a` and every prefix of `b`; only the
    // previous row is needed to compute the next.
    std::vector<int> previous;
    std::vector<int> current;
    try {
        previous.resize(lb + 1);
        current.resize(lb + 1);
    } catch (std::bad_alloc const&) {
        return static_cast<int>(std::max(la, lb));
    }
    for (std::size_t j = 0; j <= lb; ++j)
        previous[j] = static_cast<int>(j);
    for (std::size_t i = 0; i < la; ++i) {
        current[0] = static_cast<int>(i + 1);
        for (std::size_t j = 0; j < lb; ++j) {
            int const substitution = previous[j] + (a[i] == b[j] ? 0 : 1);
            current[j + 1] = std::min({previous[j + 1] + 1, current[j] + 1, substitution});
        }
        previous.swap(current);
    }
    return previous[lb];
}
