#include "probes/probes_family.h"

#include "framework/component_description.h"
#include "probes/megascope.h"

namespace velmora {

namespace {

std::span<const ComponentDescription> ProbeClasses() {
    static const std::vector<ComponentDescription> classes{
        {.record = &NCircularBuffer::classRecord},
        {.record = &NProbe::classRecord},
        {.record = &NTemporalProbe::classRecord,
         .iconId = 13203,
         .pages = {NTemporalProbe::kPage}},
        {.record = &NDataStorage::classRecord,
         .palette = "Probes",
         .order = 2,
         .buttonId = 13202,
         .label = "Data Storage",
         .prompt = "Buffers the values of an access point for temporal probes",
         .iconId = 13202,
         .pages = {NDataStorage::kPage}},
        {.record = &NMegaScope::classRecord,
         .palette = "Probes",
         .order = 4,
         .buttonId = 13204,
         .label = "MegaScope",
         .prompt = "Displays network variables across time",
         .iconId = 13204,
         .pages = {NMegaScope::kPage, NMegaScope::kSweepPage}},
    };
    return classes;
}

}  // namespace

void RegisterProbesFamily() {
    RegisterDescriptions(ProbeClasses());
}

}  // namespace velmora
