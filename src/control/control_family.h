// The controllers' family: their classes and palette buttons.
#pragma once

namespace velmora {

// The controllers' Inspector page, named once for the components and the page;
// the dynamic controller's version of it adds its own fields.
inline constexpr char kActivationControlPage[] = "Activation";

// Makes the family's classes and descriptions known.
void RegisterControlFamily();

}  // namespace velmora
