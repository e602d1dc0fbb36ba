#include "shell/palette.h"

#include <QAction>

#include "framework/class_record.h"
#include "framework/nobject.h"
#include "shell/icons.h"

namespace velmora {

namespace {

// Buttons without a string carry no tool tip and no prompt. Where a class has
// an icon number of its own, its button shows that icon.
const std::vector<PaletteFamily>& BuildFamilies() {
    static const std::vector<PaletteFamily> families{
        {"Axon",
         1506,
         {
             {1001, "Axon", "A layer of PEs with transfer function y = x", "NAxon", 1001},
             {1002, "Bias Axon", "A layer of PEs with transfer function y = x+bias", "NBiasAxon",
              1002},
             {1301, "LinearAxon", "A layer of PEs with transfer function y = beta*x + bias",
              "NLinearAxon", 1301},
             {1027, "Sigmoid Axon",
              "A layer of PEs with transfer function y = 1 / (1+exp(-x-bias))", "NSigmoidAxon",
              1027},
             {1025, "Tanh Axon", "A layer of PEs with transfer function y = tanh(x+bias)",
              "NTanhAxon", 1025},
             {1302, "LinearSigmoidAxon", "A piecewise linear version of the SigmoidAxon",
              "NLinearSigmoidAxon", 1302},
             {1303, "LinearTanhAxon", "A piecewise linear version of the TanhAxon",
              "NLinearTanhAxon", 1303},
             {1304, "SoftMaxAxon",
              "A layer of PEs with the soft-max transfer function, typically used as the output "
              "layer in classification networks",
              "NSoftMaxAxon", 1304},
             {1603, nullptr, nullptr, "NWinnerTakeAllAxon", 1603},
             {1007, "Threshold Axon", "A layer of PEs with transfer function y = sign(x+bias)",
              "NThresholdAxon", 1007},
             {1307, "GaussianAxon",
              "A layer of PEs with transfer function y = exp[-(beta*(x+bias))^2]", "NGaussianAxon",
              1307},
         }},
        {"Backprop",
         2115,
         {
             {2001, "BackAxon", "Backpropagation support for Axon", "NBackAxon", 2001},
             {2002, "BackBiasAxon", "Backpropagation support for BiasAxon", "NBackBiasAxon", 2002},
             {2015, "BackLinearAxon", "Backpropagation support for LinearAxon", "NBackLinearAxon",
              2015},
             {2004, "BackSigmoidAxon", "Backpropagation support for SigmoidAxon",
              "NBackSigmoidAxon", 2004},
             {2003, "BackTanhAxon", "Backpropagation support for TanhAxon", "NBackTanhAxon", 2003},
             {2226, nullptr, nullptr, "NBackContextAxon", 2226},
             {2227, nullptr, nullptr, "NBackSigmoidContextAxon", 2227},
             {2228, nullptr, nullptr, "NBackTanhContextAxon", 2228},
             {2222, nullptr, nullptr, "NBackIntegratorAxon", 2222},
             {2224, nullptr, nullptr, "NBackSigmoidIntegratorAxon", 2224},
             {2225, nullptr, nullptr, "NBackTanhIntegratorAxon", 2225},
             {2006, "BackTDNNAxon", "Backpropagation support for TDNNAxon", "NBackTDNNAxon", 2006},
             {2007, "BackGammaAxon", "Backpropagation support for GammaAxon", "NBackGammaAxon",
              2007},
             {2012, "BackLaguarreAxon", "Backpropagation support for LaguarreAxon",
              "NBackLaguarreAxon", 2012},
             {2008, "BackSynapse", "Backpropagation support for Synapse", "NBackSynapse", 2008},
             {2009, "BackFullSynapse", "Backpropagation support for FullSynapse",
              "NBackFullSynapse", 2009},
             {2020, nullptr, nullptr, "NFastBackFullSynapse", 2020},
             {2010, "BackArbitrarySynapse", "Backpropagation support for ArbritrarySynapse",
              "NBackArbitrarySynapse", 2010},
             {2011, "BackCriteriaControl", "Backpropagation support for all error criteria",
              "NBackCriteriaControl", 2011},
         }},
        {"Controls",
         29101,
         {
             {29202, "Activation Controller", "Description for Activation Controller",
              "NStaticControl", 29107},
             {29200, nullptr, nullptr, "NDynamicControl", 29108},
             {29201, "Backprop Controller", "Description for Backpropagation Controller",
              "NBackStaticControl", 29105},
             {29203, nullptr, nullptr, "NBackDynamicControl", 29111},
             {29204, nullptr, nullptr, "NStaticTestSetControl", 29112},
         }},
        {"Error",
         3511,
         {
             {3901, "L1Criterion", "Boxcar metric", "NL1Criterion", 3901},
             {3902, "L2Criterion", "Standard euclidean metric, mean squared error (MSE)",
              "NL2Criterion", 3902},
             {3903, "LpCriterion", "Arbitrary moment metric", "NLpCriterion", 3903},
             {3904, "LinfinityCriterion", "Approximation to the max metric, using tan(MSE)",
              "NLinfinityCriterion", 3904},
         }},
        {"Input",
         25003,
         {
             {25409, "Noise Input", "Generates noise input data", "NNoise", 25007},
             {25408, "Function Input", "Generates function input data", "NFunction", 25006},
             {25410, "File Input", "Read diskette files as input data", "NFile", 25008},
         }},
        {"Gradient Search",
         10009,
         {
             {10915, "Step", "Weight update with fixed step size", "NStep", 10915},
             {10916, "Momentum", "Weight update with fixed step size and momentum", "NMomentum",
              10916},
             {10918, "Quickprop", "Weight update with the Quickprop algorithm", "NQuickprop",
              10918},
             {10917, "Delta-Bar-Delta", "Weight update with the Delta-Bar-Delta algorithm",
              "NDeltaBarDelta", 10917},
         }},
        {"MemoryAxon",
         1527,
         {
             {1606, nullptr, nullptr, "NContextAxon", 1606},
             {1608, nullptr, nullptr, "NSigmoidContextAxon", 1608},
             {1607, nullptr, nullptr, "NTanhContextAxon", 1607},
             {1306, nullptr, nullptr, "NIntegratorAxon", 1306},
             {1309, nullptr, nullptr, "NSigmoidIntegratorAxon", 1309},
             {1310, nullptr, nullptr, "NTanhIntegratorAxon", 1310},
             {1037, "TDNN Axon",
              "Attaches a tapped delay line (TDL) to every PE at its input, i.e. a multivariate "
              "TDL memory structure",
              "NTDNNAxon", 1037},
             {1039, "Gamma Axon", "Attaches a Gamma memory to every PE at its input", "NGammaAxon",
              1039},
             {1308, nullptr, nullptr, "NLaguarreAxon", 1308},
         }},
        {"Probes",
         13200,
         {
             {13201, "Matrix Viewer", "Shows the values of an access point as numbers",
              "NMatrixViewer", 13201},
             {13202, "Data Storage", "Buffers the values of an access point for temporal probes",
              "NDataStorage", 13202},
             {13222, "Bar Chart", "Shows the values of an access point as bars", "NBarChart",
              13222},
             {13204, "MegaScope", "Shows buffered channels as traces over time", "NMegaScope",
              13204},
             {13209, "Scatter Plot", "Plots one buffered channel against another", "NScatterPlot",
              13209},
             {13206, "State Space Plot", "Plots buffered channels against their past in 3D",
              "NStateSpaceProbe", 13206},
             {13207, "Spectral Transform", "Computes the spectrum of buffered channels",
              "NSpectralTransform", 13207},
             {13208, "Image Viewer", "Shows the values of an access point as a grey-level image",
              "NImageViewer", 13208},
             {13210, "Matrix Editor", "Shows the values of an access point in editable fields",
              "NMatrixEditor", 13210},
             {13223, "Hinton Graph", "Shows the values of an access point as sized squares",
              "NHinton", 13223},
             {13224, nullptr, nullptr, "NValueEditor", 13224},
             {13225, nullptr, nullptr, "NDataEditor", 13225},
         }},
        {"Schedule",
         17106,
         {
             {17900, nullptr, nullptr, "NLinearScheduler", 17107},
             {17901, nullptr, nullptr, "NExpScheduler", 17108},
             {17902, nullptr, nullptr, "NLogScheduler", 17109},
         }},
        {"Synapse",
         1526,
         {
             {1033, "Full Synapse",
              "Fully connects each PE in its input axon to every PE in its output axon, i.e. "
              "performs a matrix multiplication",
              "NFullSynapse", 1033},
             {1035, "Arbitrary Synapse",
              "Arbitrarily connects PEs from its input axon to its PEs in its output axon, i.e. "
              "performs a sparse matrix multiplication",
              "NArbitrarySynapse", 1035},
             {1031, "Synapse", "Passes data between the PEs in two axons", "NSynapse", 1031},
         }},
        {"Transmitters",
         15203,
         {
             {15204, nullptr, nullptr, "NThresholdTransmitter", 15204},
             // Shares the threshold transmitter's icon on the breadboard; on the
             // palette it needs a picture of its own to be told apart.
             {15205, nullptr, nullptr, "NDeltaTransmitter", 15205},
             {15206, nullptr, nullptr, "NDataStorageTransmitter", 15206},
         }},
        {"Unsupervised",
         4106,
         {
             {4006, "Hebbian", "FullSynapse with Hebbian learning capabilities", "NHebbianFull",
              4002},
             {4007, "Oja's", "FullSynapse with Oja's unsupervised learning rule", "NOjasFull",
              4003},
             {4008, "Sanger's", "FullSynapse with Sanger's unsupervised learning rule",
              "NSangersFull", 4004},
             {4009, "Standard Unsupervised", "FullSynapse with standard competitive learning rule",
              "NStandardFull", 4005},
             {4010, nullptr, nullptr, "NConscienceFull", 4107},
             {4011, nullptr, nullptr, "NLineKohonenFull", 4055},
             {4012, nullptr, nullptr, "NSquareKohonenFull", 4057},
             {4013, nullptr, nullptr, "NDiamondKohonenFull", 4056},
         }},
    };
    return families;
}

std::map<std::string, ComponentFactory>& Factories() {
    static std::map<std::string, ComponentFactory> factories;
    return factories;
}

std::vector<std::int32_t> IdsOf(const PaletteFamily& family) {
    std::vector<std::int32_t> ids;
    for (const PaletteButton& b : family.buttons) ids.push_back(b.id);
    return ids;
}

}  // namespace

const std::vector<PaletteFamily>& PaletteFamilies() {
    return BuildFamilies();
}

void RegisterComponentFactory(const std::string& className, ComponentFactory factory) {
    Factories()[className] = std::move(factory);
}

ComponentFactory FindComponentFactory(const std::string& className) {
    if (const auto it = Factories().find(className); it != Factories().end() && it->second)
        return it->second;
    const ClassRecord* record = FindClass(className);
    if (!record) return {};
    return [record]() -> std::unique_ptr<NObject> {
        std::unique_ptr<Persistent> made = record->create();
        auto* object = DynamicCast<NObject>(made.get());
        if (!object) return nullptr;
        made.release();
        return std::unique_ptr<NObject>(object);
    };
}

// ------------------------------------------------------------- KWToolBar

KWToolBar::KWToolBar(std::vector<std::int32_t> buttonIds, std::int32_t bitmapId, QWidget* parent)
    : QToolBar(parent), buttonIds_(std::move(buttonIds)), bitmapId_(bitmapId) {}

// ------------------------------------------------------------- KWPalette

KWPalette::KWPalette(const PaletteFamily& family, PaletteArming& arming, QWidget* parent)
    : KWToolBar(IdsOf(family), family.bitmapId, parent), family_(family), arming_(arming) {
    setWindowTitle(family.name);
    setIconSize({kBarIconSize, kBarIconSize});
    for (const PaletteButton& b : family.buttons) {
        QAction* action = addAction(MakeIcon(b.iconId), b.label ? b.label : "");
        action->setObjectName(b.className);
        action->setData(b.id);
        action->setCheckable(true);
        action->setToolTip(b.label ? b.label : "");
        action->setStatusTip(b.prompt ? b.prompt : "");
        connect(action, &QAction::triggered, this, [this, id = b.id] { SelectButton(id); });
        actions_[b.id] = action;
    }
    UpdateButtons();
}

QAction* KWPalette::Button(std::int32_t id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void KWPalette::SelectButton(std::int32_t id) {
    selectedId_ = id;
    // A pressed button stays pressed, even when pressed again.
    for (const auto& [buttonId, action] : actions_) action->setChecked(buttonId == id);
    arming_.Arm(this);
}

void KWPalette::ReleaseButtons() {
    for (const auto& [id, action] : actions_) action->setChecked(false);
}

std::unique_ptr<NObject> KWPalette::CreateComponent() {
    for (const PaletteButton& b : family_.buttons) {
        if (b.id != selectedId_) continue;
        const ComponentFactory make = FindComponentFactory(b.className);
        if (!make) return nullptr;
        std::unique_ptr<NObject> made = make();
        if (made) made->OnCreate();
        return made;
    }
    return nullptr;
}

void KWPalette::UpdateButtons() {
    for (const PaletteButton& b : family_.buttons)
        if (QAction* action = Button(b.id))
            action->setEnabled(static_cast<bool>(FindComponentFactory(b.className)));
}

}  // namespace velmora
