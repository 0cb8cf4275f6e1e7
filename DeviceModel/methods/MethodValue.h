// What a device method writes into its data set is the value its next command sends: the commands
// take the data set's values, while a typed write lands in the data set's edit buffer when the data
// set has one (the online data set after an upload).
#pragma once

class CPrimitiveParameter;

namespace MethodValue {

// Takes the parameter's value over from the edit buffer, under the data set's lock; nothing for a
// parameter without value.
void Commit(CPrimitiveParameter& parameter);

} // namespace MethodValue
