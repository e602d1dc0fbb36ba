// The root container of a breadboard, and the short-lived container of copies.
#pragma once

#include <span>
#include <vector>

#include "framework/nobject.h"

namespace velmora {

class DocumentHost;

class NPaletteView final : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // The document this breadboard belongs to; null for temporary containers.
    DocumentHost* host = nullptr;

    // Numbers every object that enters the breadboard.
    void OnObjectAdded(NObject& added) override;
    void Describe(Description& out) const override;

    // Reads or writes the root's own fields, as a document does: no tag, no class.
    // A root never has a parent, whatever the file says.
    void SerializeRoot(Archive& ar);

    // Brings parentless copies read from an archive to life together, through
    // the copy passes over one temporary root: references between them hold,
    // references that lead outside the set become null. Nothing is numbered or
    // notified. A pass may take a copy apart (an input whose mate belongs to
    // nobody goes with that mate); the answer is the copies that are left, in
    // their order, each parentless again.
    static std::vector<NObject*> ResolveCopies(std::span<NObject* const> copies);

    std::int32_t NextMagicNumber() const { return magicNumber; }
    void ResetMagicNumbers() { magicNumber = 1; }
};

}  // namespace velmora
