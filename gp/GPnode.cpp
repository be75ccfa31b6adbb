/*
 * Links operands to nodes, evaluates an operation graph from its root, picks kernels by element
 * type and frees the graph. GPevaluate runs producers before consumers through the entry chosen
 * for their node. GPdispatchEntry leads to GPdispatch, which tries GPselectKernel and goes frame
 * by frame when that answers GP_FRAME_LIST. Array lifetime rides on ownership: a result is made
 * with 2 and drops to 0 when a later node takes it as input or its node fails. GPreleaseArray
 * skips arrays whose ownership is not 0, so a successful root result outlives its graph.
 */
#include "GPnode.h"

#include <algorithm>

#include "GPoperations.h"

// The link is kept on both sides: the node needs its inputs to run, and the operand's consumers
// list tells freeOperand when nobody needs it any more.
void GPnode::addInput(GPoperand* op) {
  inputs.push_back(op);
  op->consumers.push_back(this);
  ++inputCount;
}

void GPnode::addOutput(GPoperand* op) {
  outputs.push_back(op);
  op->producers.push_back(this);
  ++outputCount;
}

// Removes all occurrences of the operand at once and recounts. An operand added twice as input
// therefore leaves the node in one call, which lets freeOperand free it once.
void GPnode::unlink(GPoperand* op) {
  inputs.erase(std::remove(inputs.begin(), inputs.end(), op), inputs.end());
  outputs.erase(std::remove(outputs.begin(), outputs.end(), op), outputs.end());
  inputCount = int32_t(inputs.size());
  outputCount = int32_t(outputs.size());
  op->consumers.erase(std::remove(op->consumers.begin(), op->consumers.end(), this), op->consumers.end());
  op->producers.erase(std::remove(op->producers.begin(), op->producers.end(), this), op->producers.end());
}

// Gives up one reference to an array of ownership 0; for other ownerships even the count is
// untouched. A count of 0 drops to -1 and also frees, so an array that was never referenced can be
// released.
void GPreleaseArray(GParray* a) {
  if (!a || a->ownership != 0) return;
  if (--a->refCount > 0) return;
  if (a->isFrameList() && a->data) {
    // The frames of an evaluator list were made by the evaluator; a caller's frame is never freed here.
    GParray** slots = static_cast<GParray**>(a->data);
    for (int64_t i = a->frameCount() - 1; i >= 0; --i) {
      GParray* f = slots[i];
      slots[i] = nullptr;
      if (!f) continue;
      // Ownership 2 would make the recursive call return at once. With 0 and a count of 0 the
      // frame is freed whatever references were counted before.
      if (f->ownership == 2) {
        f->ownership = 0;
        f->refCount = 0;
      }
      if (f->ownership == 0) GPreleaseArray(f);
    }
  }
  delete a;
}

// ---------------------------------------------------------------------------------------------------
// Evaluation

static void prepare(GPoperand* op) {
  // An operand shared by several nodes is reached once per consumer; the mark stops a second walk
  // of its branch.
  if (op->visited) return;
  op->visited = 1;
  if (GPnode* n = op->producer()) {
    for (GPoperand* in : n->inputs) prepare(in);
    n->chosen = n->entries.empty() ? nullptr : n->entries.front();
  }
}

// Must follow prepare on the same root, as it stops at the first unmarked operand. A mark left
// behind would make a later prepare skip that branch.
static void unmark(GPoperand* op) {
  if (!op->visited) return;
  op->visited = 0;
  if (GPnode* n = op->producer())
    for (GPoperand* in : n->inputs) unmark(in);
}

// Works depth first: inputs not yet done are run before the node's own entry. The done flag is set
// after success, so a result with several consumers is computed once, and the first non-zero
// status goes straight up.
static int32_t run(GPoperand* op) {
  GPnode* n = op->producer();
  if (n) {
    for (GPoperand* in : n->inputs) {
      if (in->done) continue;
      if (in->producer()) {
        int32_t r = run(in);
        if (r) return r;
      } else {
        in->done = 1;
      }
    }
    if (!GPlistNth(n->outputs, 0)) return GP_NO_OUTPUT;
    if (!n->chosen) return GP_BAD_ARGUMENT;
    int32_t r = n->chosen(n);
    if (r) return r;
  }
  op->done = 1;
  return 0;
}

// Takes the graph apart from the operand towards its sources. An input goes when its last consumer
// is unlinked, a node when its last output is, and the operand itself stays while another node
// still consumes it.
static void freeOperand(GPoperand* op) {
  if (GPnode* n = op->producer()) {
    while (!n->inputs.empty()) {
      GPoperand* in = n->inputs.front();
      n->unlink(in);
      if (in->consumers.empty()) freeOperand(in);
    }
    n->unlink(op);
    if (n->outputs.empty()) delete n;
  }
  if (op->consumers.empty()) {
    GPreleaseArray(op->array);
    op->array = nullptr;
    delete op;
  }
}

// Consumes the graph, on failure too, so the caller must not use root afterwards. prepare comes
// before run because it sets the entry that run calls.
int32_t GPevaluate(GPoperand* root) {
  if (!root) return GP_NULL_GRAPH;
  prepare(root);
  unmark(root);
  int32_t r = run(root);
  freeOperand(root);
  return r;
}

int32_t GPdispatchEntry(GPnode* node) { return GPdispatch(node->table, node); }

// ---------------------------------------------------------------------------------------------------
// Dispatch: frame lists are run frame by frame.

int32_t GPdispatch(const GPkernelTable* table, GPnode* node) {
  int32_t r = GPselectKernel(table, node);
  if (r != GP_FRAME_LIST) return r;

  // Remembers the list of an operand while its array pointer is lent to single frames.
  struct Held {
    GPoperand* op;
    GParray* list;
    bool output;
  };
  std::vector<Held> held;
  GParray* first = nullptr;
  r = 0;
  for (GPoperand* in : node->inputs) {
    if (!in || !in->array || !in->array->isFrameList()) continue;
    GParray* l = in->array;
    if (!first) first = l;
    else if (!GPsameDims(first, l)) return GP_SHAPE;
    // A list made by an earlier node becomes the graph's here and is freed with it.
    if (l->ownership == 2) l->ownership = 0;
    held.push_back({in, l, false});
  }
  for (GPoperand* out : node->outputs) {
    if (!out) continue;
    if (!out->array && first) {
      GParray* l = new GParray(GP_TYPE_p, first->rank, first->dims);
      l->ownership = 2;
      out->setArray(l);
    }
    if (out->array && out->array->isFrameList()) {
      held.push_back({out, out->array, true});
      // Without a list among the inputs, an output list sets the number of frames.
      if (!first) first = out->array;
      else if (!GPsameDims(first, out->array)) {
        r = GP_SHAPE;
        break;
      }
    }
  }
  if (!first) return GP_FRAME_LIST;

  if (r == 0) {
    const int64_t n = first->frameCount();
    for (int64_t i = 0; i < n; ++i) {
      // Plain operands are not held and keep their array for all frames. A null output slot makes
      // GPselectKernel create an array, which is stored into the list below. The recursive call
      // handles lists within lists.
      for (Held& h : held) h.op->array = h.list->frame(int32_t(i));
      r = GPdispatch(table, node);
      for (Held& h : held) {
        if (!h.output) continue;
        GParray** slots = h.list->framePointers();
        if (!slots) continue;
        // An empty slot receives the frame made for it, whoever owns the list, so that nothing leaks.
        if (slots[i] != h.op->array && (h.list->ownership == 2 || slots[i] == nullptr)) slots[i] = h.op->array;
      }
      if (r) break;
    }
  }
  // The lists go back to their operands after a failed frame too. A new output list of a failed
  // run drops to 0, so it is released with the graph.
  for (Held& h : held) {
    h.op->array = h.list;
    if (h.output && r != 0 && h.list->ownership == 2) h.list->ownership = 0;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------------
// Kernel selection

namespace {

struct Swap {
  GPoperand* op;
  GParray* own;   // the operand's own array
  GParray* temp;  // the array the kernel sees
};

int32_t positionIn(const GPtypeList& l, int32_t code) {
  for (int32_t i = 0; i < l.count; ++i)
    if (l.codes[i] == code) return i;
  return -1;
}

int32_t promoteAll(const GPtypeList& l) {
  int32_t c = GP_TYPE_UNDETERMINED;
  for (int32_t i = 0; i < l.count; ++i) c = GPpromoteType(c, l.codes[i]);
  return c;
}

bool convertible(int32_t type) { return type >= GP_TYPE_x && type <= GP_TYPE_c; }

// Status for an operand whose type the convert kernels cannot take.
int32_t unconvertible(int32_t type) {
  // This status also sends a list bound to an operand of fixed type to the frame loop of
  // GPdispatch.
  if (type == GP_TYPE_p) return GP_FRAME_LIST;
  if (type == GP_TYPE_UNSET || type == GP_TYPE_UNDETERMINED) return GP_UNSET_INPUT;
  return GP_BAD_ARGUMENT;
}

// dst = convert(src); the status of that evaluation.
int32_t convertInto(GParray* src, GParray* dst) {
  dst->assignFrom(GPopConvert(src));
  return dst->status;
}

// Converts an input operand's array for the kernel; the operand carries the copy until restored.
int32_t convertInput(GPoperand* op, int32_t target, std::vector<Swap>& ins) {
  GParray* own = op->array;
  if (own->type == target) return 0;
  if (!convertible(own->type)) return unconvertible(own->type);
  if (!convertible(target)) return GP_BAD_ARGUMENT;
  // The copy keeps the default ownership 1, so the nested evaluations that fill or read it never
  // free it; GPselectKernel deletes it.
  GParray* copy = new GParray(target, own->rank, own->dims);
  int32_t r = convertInto(own, copy);
  if (r) {
    delete copy;
    return r;
  }
  ins.push_back({op, own, copy});
  op->array = copy;
  return 0;
}

// Gives the kernel an output array of the target type: a new one (ownership 2) when the operand has none,
// the same one when it is undetermined, else a temporary of the target type that receives the output's
// current values (so that elements a kernel leaves alone come back unchanged).
int32_t prepareOutput(GPoperand* op, int32_t target, GParray* ref, std::vector<Swap>& outs) {
  GParray* a = op->array;
  if (!a) {
    if (target == GP_TYPE_p) return 0;  // the check pass builds frame-list results
    a = ref ? new GParray(target, ref->rank, ref->dims) : new GParray();
    a->type = target;
    a->ownership = 2;
    op->setArray(a);
    return 0;
  }
  if (a->type == GP_TYPE_UNDETERMINED) {
    a->type = target;
    return 0;
  }
  if (a->type == target) return 0;
  if (!convertible(a->type)) return unconvertible(a->type);
  if (!convertible(target)) return GP_BAD_ARGUMENT;
  GParray* temp = new GParray(target, a->rank, a->dims);
  // Without elements there are no current values to carry over.
  if (a->data) {
    int32_t r = convertInto(a, temp);
    if (r) {
      delete temp;
      return r;
    }
  }
  outs.push_back({op, a, temp});
  op->array = temp;
  return 0;
}

}  // namespace

// Finds the table index, adapts the arrays, runs check and kernel, then undoes the adaptation. In
// mode 1 the operands with code GP_TYPE_UNSET share one promoted type, whose position is the
// index, and the others are converted to their fixed code. In mode 0 each operand has its own type
// list and the positions form a mixed-radix index.
int32_t GPselectKernel(const GPkernelTable* t, GPnode* node) {
  if (!t || !node) return GP_BAD_ARGUMENT;
  const int32_t mode = t->mode == 2 ? 1 : t->mode;
  if (mode != 0 && mode != 1) return GP_BAD_MODE;

  std::vector<Swap> ins, outs;
  int64_t index = 0;
  int32_t r = 0;
  bool called = false;
  const size_t nIn = node->inputs.size(), nOut = node->outputs.size();

  if (mode == 1) {
    if (size_t(t->inputCodes.count) < nIn || size_t(t->outputCodes.count) < nOut) return GP_BAD_ARGUMENT;
    const GPtypeList& T = *t->types;
    int32_t c = GP_TYPE_UNDETERMINED;
    bool list = false;
    GParray* ref = nullptr;
    auto consider = [&](GPoperand* op, int32_t code) {
      if (code != GP_TYPE_UNSET || !op || !op->array) return;
      GParray* a = op->array;
      c = GPpromoteType(c, a->type);
      list = list || a->isFrameList();
      if (!ref && a->type != GP_TYPE_UNSET && a->type != GP_TYPE_UNDETERMINED) ref = a;
    };
    for (size_t k = 0; k < nIn; ++k) consider(node->inputs[k], t->inputCodes.codes[k]);
    for (size_t k = 0; k < nOut; ++k) consider(node->outputs[k], t->outputCodes.codes[k]);
    // Reported before any operand is changed, so GPdispatch starts from an untouched node.
    if (list && positionIn(T, GP_TYPE_p) < 0) return GP_FRAME_LIST;
    if (positionIn(T, c) < 0) {
      if (c == GP_TYPE_p) return GP_FRAME_LIST;
      // Promotes c with the listed types. If that leaves c as it was, the list's own promotion is
      // used and values are converted to that type. An undetermined c gives the same result as
      // promoteAll.
      int32_t p = c;
      for (int32_t i = 0; i < T.count; ++i) p = GPpromoteType(p, T.codes[i]);
      c = (p != c) ? p : promoteAll(T);
    }
    const int32_t pos = positionIn(T, c);
    if (pos < 0) return GP_BAD_ARGUMENT;
    index = pos;
    for (size_t k = 0; k < nIn && r == 0; ++k) {
      GPoperand* op = node->inputs[k];
      if (!op || !op->array) continue;
      const int32_t code = t->inputCodes.codes[k];
      // Must precede convertInput, which replaces op->array by a copy.
      if (op->array->ownership == 2) op->array->ownership = 0;
      r = convertInput(op, code == GP_TYPE_UNSET ? c : code, ins);
    }
    for (size_t k = 0; k < nOut && r == 0; ++k) {
      GPoperand* op = node->outputs[k];
      if (!op) continue;
      const int32_t code = t->outputCodes.codes[k];
      r = prepareOutput(op, code == GP_TYPE_UNSET ? c : code, ref, outs);
    }
  } else {
    if (nIn > size_t(t->inputCodes.count) || nOut > size_t(t->outputCodes.count)) return GP_BAD_ARGUMENT;
    GParray* ref = nullptr;
    for (GPoperand* op : node->inputs)
      if (!ref && op && op->array && op->array->type != GP_TYPE_UNSET && op->array->type != GP_TYPE_UNDETERMINED)
        ref = op->array;
    for (GPoperand* op : node->outputs)
      if (!ref && op && op->array && op->array->type != GP_TYPE_UNSET && op->array->type != GP_TYPE_UNDETERMINED)
        ref = op->array;
    for (size_t k = 0; k < nIn && r == 0; ++k) {
      const GPtypeList& L = t->types[k];
      GPoperand* op = node->inputs[k];
      if (!op || !op->array) {
        // A missing operand counts as position 0, so the following positions keep their weight.
        index = index * L.count;
        continue;
      }
      GParray* a = op->array;
      if (a->type == GP_TYPE_UNSET) {
        r = GP_UNSET_INPUT;
        break;
      }
      if (a->ownership == 2) a->ownership = 0;
      int32_t pos = positionIn(L, a->type);
      if (pos < 0) {
        if (a->isFrameList()) {
          r = GP_FRAME_LIST;
          break;
        }
        const int32_t target = promoteAll(L);
        r = convertInput(op, target, ins);
        if (r) break;
        pos = positionIn(L, target);
        if (pos < 0) {
          r = GP_BAD_ARGUMENT;
          break;
        }
      }
      // With the lists of GPlookupTableOffsetKernels, source S (1), LUT C (2), parameters l (0)
      // and destination L (0) give ((1 x 3 + 2) x 1 + 0) x 3 + 0 = 15.
      index = index * L.count + pos;
    }
    for (size_t k = 0; k < nOut && r == 0; ++k) {
      // Output lists follow the table's full number of input lists, even when the node has fewer
      // inputs.
      const GPtypeList& L = t->types[size_t(t->inputCodes.count) + k];
      GPoperand* op = node->outputs[k];
      if (!op) {
        index = index * L.count;
        continue;
      }
      if (!op->array) {
        GParray* a = ref ? new GParray(GP_TYPE_UNDETERMINED, ref->rank, ref->dims) : new GParray();
        a->ownership = 2;
        op->setArray(a);
      }
      GParray* a = op->array;
      if (a->type == GP_TYPE_UNDETERMINED) a->type = promoteAll(L);
      int32_t pos = positionIn(L, a->type);
      if (pos < 0) {
        if (a->isFrameList()) {
          r = GP_FRAME_LIST;
          break;
        }
        const int32_t target = promoteAll(L);
        r = prepareOutput(op, target, ref, outs);
        if (r) break;
        pos = positionIn(L, target);
        if (pos < 0) {
          r = GP_BAD_ARGUMENT;
          break;
        }
      }
      index = index * L.count + pos;
    }
  }

  if (r == 0) {
    // check runs once the types are settled, so it sees the same arrays as the kernel.
    r = node->check ? node->check(node) : 0;
    if (r == 0) {
      GPkernel k = (index >= 0 && index < t->kernelCount) ? t->kernels[index] : nullptr;
      r = k ? k(node) : GP_BAD_ARGUMENT;
      called = k != nullptr;
    }
  }

  // Reverse order matters when one operand is input twice and was converted twice: the second
  // swap's own array is the first copy. Undoing it last would leave the operand on a deleted
  // array.
  for (auto it = ins.rbegin(); it != ins.rend(); ++it) {
    it->op->array = it->own;
    delete it->temp;
  }
  // Results are converted back into the operand's own array, which keeps its address and type. A
  // failed conversion becomes the status and stops later copies, but the temporaries are still
  // deleted.
  for (Swap& s : outs) {
    s.op->array = s.own;
    // A failed kernel wrote nothing, so its temporary is not copied back.
    if (called && r == 0) r = convertInto(s.temp, s.own);
    delete s.temp;
  }
  // After a failure nobody takes over a new output, so it passes to the graph and is freed there.
  // Arrays of ownership 1 stay with their owner.
  if (r != 0)
    for (GPoperand* op : node->outputs)
      if (op && op->array && op->array->ownership == 2) op->array->ownership = 0;
  return r;
}
