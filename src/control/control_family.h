// The controllers' family: their classes and palette buttons.
#pragma once

namespace velmora {

// The controllers' Inspector page, named once for the components and the page;
// the dynamic controller's version of it adds its own fields.
inline constexpr char kActivationControlPage[] = "Activation";
// The backpropagation controllers' page (the dynamic one's adds its samples)
// and the cross-validation controller's.
inline constexpr char kBackpropagationPage[] = "Backpropagation";
inline constexpr char kCrossValidationPage[] = "Cross Validation";

// Makes the family's classes and descriptions known.
void RegisterControlFamily();

}  // namespace velmora
