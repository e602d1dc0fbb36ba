#include "learning/learning_board.h"

#include <algorithm>

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(TableFeeder, NAccess, 0);
VELMORA_IMPLEMENT_CLASS(CostReader, NAccess, 0);

void TableFeeder::OnDataPointer(const float* block) {
    if (!table || table->inputs.empty()) return;
    const auto rows = static_cast<std::int32_t>(table->inputs.size());
    // The input takes the next row; the desired signal, later in the same sample, the row just taken.
    const std::int32_t row = desired ? (table->row + rows - 1) % rows : table->row;
    const std::vector<float>& values = desired ? table->desired[row] : table->inputs[row];
    std::copy(values.begin(), values.end(), const_cast<float*>(block));
    if (!desired) table->row = (table->row + 1) % rows;
}

void RegisterLearningToys() {
    static const bool registered = [] {
        RegisterClass(TableFeeder::classRecord);
        RegisterClass(CostReader::classRecord);
        return true;
    }();
    (void)registered;
}

}  // namespace velmora::test
