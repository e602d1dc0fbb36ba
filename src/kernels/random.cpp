/*
 * Builds the shared generator on first call, so static initializers can use it too.
 */
#include "kernels/random.h"

namespace velmora {

UniformGenerator& ProcessGenerator() {
    static UniformGenerator generator;
    return generator;
}

}  // namespace velmora
