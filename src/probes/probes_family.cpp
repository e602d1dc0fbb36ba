/*
 * Describes the classes of the probe family in one table and hands it to the framework's registry.
 * Entries with a palette, order, button and label describe palette buttons; the others supply just
 * the class record, in some cases with an icon or property pages. Registration passes the whole
 * table in a single call.
 */
#include "probes/probes_family.h"

#include "framework/component_description.h"
#include "probes/megascope.h"
#include "probes/numeric_displays.h"

namespace velmora {

namespace {

std::span<const ComponentDescription> ProbeClasses() {
    // The table is static because the function returns a span, which does not own its elements: a
    // local vector would be gone before the caller read it. It is built on the first call and
    // reused afterwards. The order field is separate from the position in the list: Matrix Viewer
    // has order 1 but comes after MegaScope with order 4. In each entry with a button, the button
    // and icon ids are equal.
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
        {.record = &NLabel::classRecord, .pages = {NLabel::kPage}},
        {.record = &NScaledDisplay::classRecord},
        {.record = &NMatrixViewer::classRecord,
         .palette = "Probes",
         .order = 1,
         .buttonId = 13201,
         .label = "Matrix Viewer",
         .prompt = "Displays network variables numerically",
         .iconId = 13201},
        {.record = &NBarChart::classRecord,
         .palette = "Probes",
         .order = 3,
         .buttonId = 13222,
         .label = "Bar Chart",
         .prompt = "Displays network variables in bar chart form",
         .iconId = 13222,
         .pages = {NBarChart::kPage}},
        {.record = &NMatrixEditor::classRecord,
         .palette = "Probes",
         .order = 9,
         .buttonId = 13210,
         .label = "Matrix Editor",
         .prompt = "Used to edit network variables",
         .iconId = 13210},
        {.record = &NHinton::classRecord,
         .palette = "Probes",
         .order = 10,
         .buttonId = 13223,
         .label = "Hinton Graph",
         .prompt = "Displays network variables as a Hinton Graph",
         .iconId = 13223,
         .pages = {NHinton::kPage}},
    };
    return classes;
}

}  // namespace

void RegisterProbesFamily() {
    RegisterDescriptions(ProbeClasses());
}

}  // namespace velmora
