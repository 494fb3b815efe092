// The heap and the static data inside the program's own DOS block.
#pragma once

namespace pc::rt::detail {

void StartHeap();  // from the PSP's figures, after DOS has loaded the program

}  // namespace pc::rt::detail
