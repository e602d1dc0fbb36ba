/*
 * Builds one table that pairs the class records of the input sources, streams and translators with
 * what the user interface shows for them, and hands it to the registry in a single call. A row
 * with just a record gives its class no palette button and no page. The page names come from the
 * constants in the family's header, so the table and the pages use the same text.
 */
#include "input/input_family.h"

#include "framework/component_description.h"
#include "input/file_input.h"
#include "input/sources.h"

namespace velmora {

namespace {

// The span points into a static table built on the first call, so it stays valid after the return
// and later calls give the same rows. Row order is not the order field: Function Input stands last
// but carries 2, between Noise Input with 1 and File Input with 3.
std::span<const ComponentDescription> InputClasses() {
    static const std::vector<ComponentDescription> classes{
        {.record = &NDataSource::classRecord},
        {.record = &NStreamInput::classRecord},
        {.record = &NMultiChannelStream::classRecord, .pages = {kStreamPage}},
        {.record = &NFunctionSource::classRecord},
        {.record = &NSinWaveFunction::classRecord},
        {.record = &NSquareWaveFunction::classRecord},
        {.record = &NTriangleWaveFunction::classRecord},
        {.record = &NSawToothFunction::classRecord},
        {.record = &NImpulseFunction::classRecord},
        {.record = &NImpulse2Function::classRecord},
        {.record = &NNoiseSource::classRecord},
        {.record = &NUniformNoise::classRecord},
        {.record = &NGaussianNoise::classRecord},
        {.record = &NNoise::classRecord,
         .palette = "Input",
         .order = 1,
         .buttonId = 25409,
         .label = "Noise Input",
         .prompt = "Generates noise input data",
         .iconId = 25007,
         .pages = {kNoisePage}},
        {.record = &NTranslator::classRecord},
        {.record = &NAsciiTranslator::classRecord},
        {.record = &NColumnTranslator::classRecord},
        {.record = &NCsvTranslator::classRecord},
        {.record = &NBinaryTranslator::classRecord},
        {.record = &NBitmapTranslator::classRecord},
        {.record = &NNumpyTranslator::classRecord},
        {.record = &NFileSource::classRecord},
        {.record = &NZeroFile::classRecord},
        {.record = &NFileSourceContainer::classRecord},
        {.record = &NFile::classRecord,
         .palette = "Input",
         .order = 3,
         .buttonId = 25410,
         .label = "File Input",
         .prompt = "Read diskette files as input data",
         .iconId = 25008,
         .pages = {kFilePage}},
        {.record = &NFunction::classRecord,
         .palette = "Input",
         .order = 2,
         .buttonId = 25408,
         .label = "Function Input",
         .prompt = "Generates function input data",
         .iconId = 25006,
         .pages = {kFunctionPage}},
    };
    return classes;
}

}  // namespace

void RegisterInputFamily() {
    RegisterDescriptions(InputClasses());
}

}  // namespace velmora
