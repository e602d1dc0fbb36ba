/*
 * Builds one table that describes the activation classes and hands it to the description registry
 * in a single call. Each entry ties a class record to its place on the Axon or Synapse palette,
 * its button, its icon and, for some classes, its texts and Inspector pages. The table is made on
 * the first call and then kept, so the span passed on stays valid. NAxon::PaletteId asks for the
 * described icon of an object's runtime class, so the axons' icon numbers here serve the component
 * as well as the palette.
 */
#include "components/activation/activation_family.h"

#include "components/activation/axons.h"
#include "components/activation/synapses.h"
#include "framework/component_description.h"

namespace velmora {

namespace {

// An axon's "off" icon is its icon plus NAxon::kOffIconOffset, a synapse's
// delayed one plus NSynapse::kDelayedIconOffset.
std::span<const ComponentDescription> ActivationClasses() {
    // A function-local static is built once, on first use, and outlives the call, which the
    // returned span needs since it owns nothing. The order field, not the position in the list,
    // numbers the entries within a palette: the axons run from 1 to 11 and the synapses from 1 to
    // 3, each number once, so a new entry needs a free one to stay distinct. Fields left out keep
    // their defaults, as the label and prompt of NWinnerTakeAllAxon do, and those given must
    // follow the order of declaration in ComponentDescription.
    static const std::vector<ComponentDescription> classes{
        // axons
        {.record = &NAxon::classRecord,
         .palette = "Axon",
         .order = 1,
         .buttonId = 1001,
         .label = "Axon",
         .prompt = "A layer of PEs with transfer function y = x",
         .iconId = 1001,
         .pages = {kAxonPage}},
        {.record = &NBiasAxon::classRecord,
         .palette = "Axon",
         .order = 2,
         .buttonId = 1002,
         .label = "Bias Axon",
         .prompt = "A layer of PEs with transfer function y = x+bias",
         .iconId = 1002},
        {.record = &NThresholdAxon::classRecord,
         .palette = "Axon",
         .order = 10,
         .buttonId = 1007,
         .label = "Threshold Axon",
         .prompt = "A layer of PEs with transfer function y = sign(x+bias)",
         .iconId = 1007},
        {.record = &NLinearAxon::classRecord,
         .palette = "Axon",
         .order = 3,
         .buttonId = 1301,
         .label = "LinearAxon",
         .prompt = "A layer of PEs with transfer function y = beta*x + bias",
         .iconId = 1301,
         .pages = {kNonlinearityPage}},
        {.record = &NTanhAxon::classRecord,
         .palette = "Axon",
         .order = 5,
         .buttonId = 1025,
         .label = "Tanh Axon",
         .prompt = "A layer of PEs with transfer function y = tanh(x+bias)",
         .iconId = 1025},
        {.record = &NLinearTanhAxon::classRecord,
         .palette = "Axon",
         .order = 7,
         .buttonId = 1303,
         .label = "LinearTanhAxon",
         .prompt = "A piecewise linear version of the TanhAxon",
         .iconId = 1303},
        {.record = &NSigmoidAxon::classRecord,
         .palette = "Axon",
         .order = 4,
         .buttonId = 1027,
         .label = "Sigmoid Axon",
         .prompt = "A layer of PEs with transfer function y = 1 / (1+exp(-x-bias))",
         .iconId = 1027},
        {.record = &NLinearSigmoidAxon::classRecord,
         .palette = "Axon",
         .order = 6,
         .buttonId = 1302,
         .label = "LinearSigmoidAxon",
         .prompt = "A piecewise linear version of the SigmoidAxon",
         .iconId = 1302},
        {.record = &NSoftMaxAxon::classRecord,
         .palette = "Axon",
         .order = 8,
         .buttonId = 1304,
         .label = "SoftMaxAxon",
         .prompt = "A layer of PEs with the soft-max transfer function, typically used as the "
                   "output layer in classification networks",
         .iconId = 1304},
        {.record = &NGaussianAxon::classRecord,
         .palette = "Axon",
         .order = 11,
         .buttonId = 1307,
         .label = "GaussianAxon",
         .prompt = "A layer of PEs with transfer function y = exp[-(beta*(x+bias))^2]",
         .iconId = 1307,
         .pages = {kGaussianPage}},
        {.record = &NWinnerTakeAllAxon::classRecord,
         .palette = "Axon",
         .order = 9,
         .buttonId = 1603,
         .iconId = 1603,
         .pages = {kWinnerPage}},
        // synapses
        {.record = &NSynapse::classRecord,
         .palette = "Synapse",
         .order = 3,
         .buttonId = 1031,
         .label = "Synapse",
         .prompt = "Passes data between the PEs in two axons",
         .iconId = 1031,
         .pages = {kSynapsePage}},
        {.record = &NFullSynapse::classRecord,
         .palette = "Synapse",
         .order = 1,
         .buttonId = 1033,
         .label = "Full Synapse",
         .prompt = "Fully connects each PE in its input axon to every PE in its output axon, "
                   "i.e. performs a matrix multiplication",
         .iconId = 1033},
        {.record = &NArbitrarySynapse::classRecord,
         .palette = "Synapse",
         .order = 2,
         .buttonId = 1035,
         .label = "Arbitrary Synapse",
         .prompt = "Arbitrarily connects PEs from its input axon to its PEs in its output axon, "
                   "i.e. performs a sparse matrix multiplication",
         .iconId = 1035,
         .pages = {kArbitrarySynapsePage}},
    };
    // The vector is const and cannot grow, so the span's pointer into it holds until the program
    // ends.
    return classes;
}

}  // namespace

// Each call passes the same table, since the entries are built just once.
void RegisterActivationFamily() {
    RegisterDescriptions(ActivationClasses());
}

}  // namespace velmora
