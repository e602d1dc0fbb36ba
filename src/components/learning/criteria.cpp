/*
 * Has each criterion count the weight updates of the learning controller and ask its kernel for a
 * cost report when enough have passed. Reset joins the controller's update list, which later
 * brings the OnWeightUpdate calls. The base class owns the two access points and hands them to the
 * kernel, while the subclasses differ only in the kernel they create.
 */
#include "components/learning/criteria.h"

#include <algorithm>

#include "framework/access.h"
#include "framework/connector.h"
#include "framework/learning_role.h"
#include "framework/npalette_view.h"
#include "platform/host.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(NCriterion, NAxon, 0);
VELMORA_IMPLEMENT_CLASS(NL1Criterion, NCriterion, 0);
VELMORA_IMPLEMENT_CLASS(NL2Criterion, NCriterion, 0);
VELMORA_IMPLEMENT_CLASS(NLpCriterion, NCriterion, 0);
VELMORA_IMPLEMENT_CLASS(NLinfinityCriterion, NCriterion, 0);

void NCriterion::Serialize(Archive& ar) {
    NAxon::Serialize(ar);
    SerializeReference(ar, averageCostAccess);
    SerializeReference(ar, desiredAccess);
    std::uint32_t n = static_cast<std::uint32_t>(samplesPerReport);
    // The count travels unsigned: a stored 0xFFFFFFFF loads as 1, while 0x7fffffff is kept.
    ar.Transfer(n);
    // A count of 0 (or one that reads as negative) would never report.
    if (ar.IsLoading()) samplesPerReport = n == 0 || n > 0x7fffffffu ? 1 : static_cast<std::int32_t>(n);
}

NObject* NCriterion::OnCreate() {
    NObject* result = NAxon::OnCreate();
    averageCostAccess = AddAccessPoint("Average Cost", 3);
    desiredAccess = AddAccessPoint("Desired Signal", 4);
    // Must come last: it passes on the points added above and dereferences the kernel, which has
    // to exist by then.
    ConfigureKernel();
    return result;
}

std::unique_ptr<NKernel> NCriterion::CreateKernel() {
    return std::make_unique<NL2CriterionKernel>();
}

void NCriterion::RepairReferences() {
    NAxon::RepairReferences();
    // The kernel writes through these: only this criterion's own, distinct points stay.
    auto own = [this](NSpatialAccess* p) {
        return HasAccessPoint(p) && p != activityAccess && p != weightsAccess && p != preActivityAccess;
    };
    if (!own(averageCostAccess)) averageCostAccess = nullptr;
    // When both references name the same point the average cost keeps it and the desired signal is
    // dropped.
    if (!own(desiredAccess) || desiredAccess == averageCostAccess) desiredAccess = nullptr;
}

void NCriterion::ConfigureKernel() {
    NCriterionKernel& k = criterionKernel();
    k.setAverageCostAccess(averageCostAccess);
    k.setDesiredAccess(desiredAccess);
    NAxon::ConfigureKernel();
}

NLatticeEngine* NCriterion::CreateDual() {
    // The subclasses do not override this, so all metrics share one dual class.
    return CreateNamedDual("NBackCriteriaControl");
}

void NCriterion::Reset() {
    // Starting from zero makes the first report wait for a full count of updates.
    passesSinceReport = 0;
    if (NPaletteView* root = FindRoot())
        if (NLearningRole* learning = FindLearningRole(*root)) learning->JoinWeightUpdates(*this);
    NAxon::Reset();
}

NObject* NCriterion::Validate() {
    const bool fed = std::any_of(inputConnectors.begin(), inputConnectors.end(),
                                 [this](NConnector* c) { return EngineAcross(c) != nullptr; });
    // The connection is tested first, so an unattached criterion without a desired signal shows
    // only the first message. A null result tells the caller that validation failed.
    const char* problem = !fed ? "is not attached to network's output."
                          : !desiredAccess || !desiredAccess->attached ? "requires desired signal."
                                                                       : nullptr;
    if (problem) {
        ShowMessage(problem);
        if (ViewHost* view = View()) view->Select(*this);
        return nullptr;
    }
    return NAxon::Validate();
}

void NCriterion::OnWeightUpdate() {
    // With samplesPerReport at 3, the third update reports and the count returns to 0. The test is
    // >= so that lowering the setting from 10 to 3 after five passes still reports at the next
    // update.
    if (++passesSinceReport >= samplesPerReport) {
        criterionKernel().report();
        passesSinceReport = 0;
    }
    NAxon::OnWeightUpdate();
}

void NCriterion::SetSamplesPerReport(std::int32_t n) {
    samplesPerReport = std::max<std::int32_t>(n, 1);
}

void NCriterion::Describe(Description& out) const {
    NAxon::Describe(out);
    out.emplace_back("samples per report", std::to_string(samplesPerReport));
}

std::unique_ptr<NKernel> NL1Criterion::CreateKernel() {
    // Whatever is returned here must derive from NCriterionKernel, because criterionKernel() casts
    // without a check.
    return std::make_unique<NL1CriterionKernel>();
}
std::unique_ptr<NKernel> NL2Criterion::CreateKernel() {
    return std::make_unique<NL2CriterionKernel>();
}
std::unique_ptr<NKernel> NLpCriterion::CreateKernel() {
    return std::make_unique<NLpCriterionKernel>();
}
std::unique_ptr<NKernel> NLinfinityCriterion::CreateKernel() {
    return std::make_unique<NLinfinityCriterionKernel>();
}

}  // namespace velmora
