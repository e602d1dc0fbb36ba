// The controllers' family: their classes and palette buttons.
#pragma once

namespace velmora {

// Makes the family's classes and descriptions known.
void RegisterControlFamily();

}  // namespace velmora
