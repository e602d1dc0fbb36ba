// Arranging the selection: lining objects up along an edge, and the layer
// order (a parent's child list is drawn head first and hit-tested tail first).
#pragma once

#include <vector>

namespace velmora {

class KWview;
class NView;

enum class Edge { Left, Right, Top, Bottom };

// The selected objects standing on the breadboard itself, in selection order.
std::vector<NView*> AlignableSelection(const KWview& view);
// Slides every later one of them so that its edge lines up with the first one's.
void AlignSelection(KWview& view, Edge edge);

// The first selected object, one place toward the head (back) or tail (front)
// of its parent's list.
void SelectionOneLayerBack(KWview& view);
void SelectionOneLayerForward(KWview& view);
// Every selected object to the head of its parent's list.
void SelectionToBack(KWview& view);
// Every selected object to the tail; a stacked one takes its whole stack along.
void SelectionToFront(KWview& view);

}  // namespace velmora
