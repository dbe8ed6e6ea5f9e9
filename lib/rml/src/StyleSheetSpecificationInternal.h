#pragma once
// Creation of the process-wide property specification with every built-in property and shorthand.

namespace Rml {

void CreateStyleSheetSpecification();
void DestroyStyleSheetSpecification();

}  // namespace Rml
