#include "librarycalls.h"

#include <type_traits>

#include "zmkapi/zmkapi.h"

namespace {

#if defined(__i386__)
// Call-frame directives only where the compiler emits call-frame information
// (not with -fno-asynchronous-unwind-tables): outside a .cfi_startproc the
// assembler rejects them.
#if defined(__GCC_HAVE_DWARF2_CFI_ASM)
#define QX_CFI(Directive) Directive "\n"
#else
#define QX_CFI(Directive)
#endif
// __cdecl and __stdcall both pass the arguments on the stack right to left,
// return in EAX and keep EBP; only who pops the arguments differs. The frame
// pointer gives back the caller's stack pointer either way. Always two
// argument words: a function of one leaves the second alone, whichever pops.
// The stack is 16-byte aligned at the call, as GCC's code expects.
using TAnyFunction = void (*)();
__attribute__((naked, noinline, noclone)) int32_t CallKeepingStack(TAnyFunction, uintptr_t,
                                                                   uintptr_t) {
  __asm__(
      "pushl %ebp\n"
      QX_CFI(".cfi_def_cfa_offset 8")
      QX_CFI(".cfi_offset %ebp, -8")
      "movl %esp, %ebp\n"
      QX_CFI(".cfi_def_cfa_register %ebp")
      "andl $-16, %esp\n"
      "subl $8, %esp\n"
      "pushl 16(%ebp)\n"
      "pushl 12(%ebp)\n"
      "call *8(%ebp)\n"
      "movl %ebp, %esp\n"
      "popl %ebp\n"
      QX_CFI(".cfi_def_cfa %esp, 4")
      "ret\n");
}
#elif defined(_M_IX86)
// The same for MSVC, __cdecl whatever /Gz or /Gr make the default.
using TAnyFunction = void (*)();
__declspec(naked) int32_t __cdecl CallKeepingStack(TAnyFunction, uintptr_t, uintptr_t) {
  __asm {
    push ebp
    mov ebp, esp
    and esp, -16
    sub esp, 8
    push dword ptr [ebp + 16]
    push dword ptr [ebp + 12]
    call dword ptr [ebp + 8]
    mov esp, ebp
    pop ebp
    ret
  }
}
#endif
#if defined(__i386__) || defined(_M_IX86)
template <typename T>
uintptr_t Word(T* Pointer) {
  return reinterpret_cast<uintptr_t>(Pointer);
}
uintptr_t Word(int32_t Value) {
  return static_cast<uint32_t>(Value);
}
#endif

template <typename TFunction, typename... TArgs>
int32_t Call(TFunction* Function, TArgs... Args) {
  static_assert(std::is_same_v<std::invoke_result_t<TFunction*, TArgs...>, int32_t>);
#if defined(__i386__) || defined(_M_IX86)
  static_assert(sizeof...(Args) <= 2);
  const uintptr_t Words[2] = {Word(Args)...};
  return CallKeepingStack(reinterpret_cast<TAnyFunction>(Function), Words[0], Words[1]);
#else
  return Function(Args...);
#endif
}

}  // namespace

int32_t LibraryCalls::Init(TCrateConnection* Connection) {
  return Call(ZMK_Init, Connection);
}

int32_t LibraryCalls::Open(TCrateConnection* Connection) {
  return Call(ZMK_Open, Connection);
}

int32_t LibraryCalls::Close(TCrateConnection* Connection) {
  return Call(ZMK_Close, Connection);
}

int32_t LibraryCalls::GetCrates(TCrateConnection* Connection, TCrateList* List) {
  return Call(ZMK_GetCrates, Connection, List);
}

int32_t LibraryCalls::GetCrateInfo(TCrateConnection* Connection, TCrateInfo* Info) {
  return Call(ZMK_GetCrateInfo, Connection, Info);
}

int32_t LibraryCalls::Config(TCrateConnection* Connection, const TPinConfig* Config) {
  return Call(ZMK_Config, Connection, Config);
}

int32_t LibraryCalls::StartSecondMark(TCrateConnection* Connection, int32_t Source) {
  return Call(ZMK_StartSecondMark, Connection, Source);
}

int32_t LibraryCalls::StopSecondMark(TCrateConnection* Connection) {
  return Call(ZMK_StopSecondMark, Connection);
}

int32_t LibraryCalls::MakeStartMark(TCrateConnection* Connection, int32_t Source) {
  return Call(ZMK_MakeStartMark, Connection, Source);
}
