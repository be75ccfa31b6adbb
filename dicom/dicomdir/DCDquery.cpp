// Searches by key pairs and the stored query.
#include <cstring>
#include <string_view>

#include "BAtext.h"
#include "DCDdicomdir.h"

namespace {

// Counts stored entries, not calls to addQueryKey: a date key takes two of them, its operator and
// its text.
constexpr size_t kMaxQueryKeys = 10;

// These small numbers are record types standing where other pairs have a tag. Such a pair carries
// a parent record, and search() requires the key to equal that record's getType().
bool isParentKey(uint32_t k) { return k == 3 || k == 4 || k == 5 || k == 6 || k == 19 || k == 20; }

int compareBytes(const char* a, const char* b) {
  return std::strcmp(a, b);  // strcmp compares as unsigned char
}

}  // namespace

// An empty bound accepts even a missing text; with a bound, a missing text fails. The two range
// kinds compare bytes, which gives date order only while both sides have the same fixed-width
// form: "20240105" is not below "20231231" because '4' > '3' at the fourth character.
bool DCDoperator::match(const char* text, const char* bound) const {
  if (!bound || !*bound) return true;
  if (!text) return false;
  switch (kind_) {
    case NotBelow: return compareBytes(text, bound) >= 0;
    case NotAbove: return compareBytes(text, bound) <= 0;
    default: return BAwildcardMatch(text, bound, false);
  }
}

// Compares one pair with the record's own field, by the kind its field table gives. Dates are the
// one kind that goes through operator_, so testCandidate must have set the operator before it
// passes the date pair here.
bool DCDdicomdir::matchKey(DCDcore* record, const DCDqueryArg& pair) {
  if (!record) return false;
  std::string number;
  const char* pattern = pair.text;
  if (!pair.isText) {
    number = BAformatInt(pair.value);
    pattern = number.c_str();
  }
  switch (record->fieldKind(pair.key)) {
    case DCDdico::Int: {
      int32_t v = record->intField(pair.key);
      if (!pair.isText) return v == pair.value;
      // For an integer field a null or empty text and "*" accept any value. Other texts have to
      // parse as a number, so wildcards do not work inside digits.
      if (!pair.text || !*pair.text || std::strcmp(pair.text, "*") == 0) return true;
      int32_t want = 0;
      return BAparseInt32(pair.text, want) && v == want;
    }
    case DCDdico::Text:
    case DCDdico::Time: {
      const char* t = record->textField(pair.key);
      return BAwildcardMatch(t ? t : "", pattern, false);
    }
    case DCDdico::Date:
      return operator_.match(record->textField(pair.key), pattern);
    default:
      return false;
  }
}

// Tests one record against the pairs from index 'from' on. Pairs of its own level are compared
// directly, pairs of a higher level are skipped, and pairs of a lower level ask whether a fitting
// record exists below it. Apart from the results case, that lower search runs on the stored query
// and not on args; with no stored keys it finds nothing and the candidate fails.
bool DCDdicomdir::testCandidate(int32_t type, DCDcore* c, const DCDqueryArgs& args, size_t from) {
  int level = DCDlevelOfType(type);
  bool ranStudy = false, ranSeries = false, ranResult = false, ranImage = false, ranInterpretation = false;
  for (size_t j = from; j < args.size(); ++j) {
    const DCDqueryArg& a = args[j];
    if (a.key == 0) break;
    if (isParentKey(a.key)) continue;
    int32_t kt = DCDrecordTypeOfTag(a.key);
    // An operator pair tests nothing itself; it sets how the date pair after it is compared. The
    // nested searches below share operator_ and may change it, so an operator belongs directly
    // before its date.
    if (kt == 15) {
      operator_.set(static_cast<int32_t>(a.key), a.value);
      continue;
    }
    int kl = DCDlevelOfType(kt);
    if (kl == level) {
      if (!matchKey(c, a)) return false;
      continue;
    }
    // A tag that no record type's table holds yields level 0 and ends here too, so it does not
    // narrow the search.
    if (kl < level) continue;
    DCDcore* found = nullptr;
    switch (type) {
      case DCD_PATIENT:
        // One nested search already checks the whole stored query, so further lower-level keys
        // need no second run. With a study key and an image key, queryNextStudy runs once for the
        // patient.
        if (ranStudy) continue;
        ranStudy = true;
        queryNextStudy(c, &found);
        break;
      case DCD_STUDY:
        if (kt == DCD_SERIES || kt == DCD_IMAGE) {
          if (ranSeries) continue;
          ranSeries = true;
          queryNextSeries(c, &found);
        } else if (kt == DCD_RESULTS || kt == DCD_INTERPRETATION) {
          if (ranResult) continue;
          ranResult = true;
          queryNextResult(c, &found);
        } else {
          continue;
        }
        break;
      case DCD_SERIES:
        if (kt != DCD_IMAGE || ranImage) continue;
        ranImage = true;
        queryNextImage(c, &found);
        break;
      case DCD_RESULTS:
        if (kt != DCD_INTERPRETATION || ranInterpretation) continue;
        ranInterpretation = true;
        findInterpretation(&found, {DCDqueryArg(DCD_RESULTS, c), a});
        break;
      default:
        continue;
    }
    if (!found) return false;
  }
  return true;
}

// Finds the next record of the type. *inout brings the previous hit, or null to begin, and takes
// the new one. Running out of records is no error: the result is DCD_OK with *inout null, so a
// caller has to test both. Parent pairs must come first in args.
int DCDdicomdir::search(int32_t type, DCDcore** inout, const DCDqueryArgs& args) {
  if (!inout) return DCD_BAD_RECORD;
  // Saved before *inout is cleared, since the walk goes on from it; the early returns below thus
  // leave null behind.
  DCDcore* previous = *inout;
  *inout = nullptr;
  DCDcore *patient = nullptr, *study = nullptr, *series = nullptr, *results = nullptr;
  bool nothing = false;
  size_t i = 0;
  if (type == DCD_PATIENT) {
    if (!args.empty() && isParentKey(args[0].key)) {
      if (args[0].key != DCD_PATIENT) return DCD_BAD_RECORD;
      // A parent of the very type being searched is valid but can have no such record below it, so
      // the search ends with DCD_OK and no hit.
      nothing = true;
      i = 1;
    }
  } else {
    for (; i < args.size() && isParentKey(args[i].key); ++i) {
      uint32_t k = args[i].key;
      DCDcore* r = args[i].record;
      // A null record, or one whose type differs from its key, is refused. Callers without a
      // parent leave the pair out, as storedArgs does.
      if (!r || r->getType() != static_cast<int32_t>(k)) return DCD_BAD_RECORD;
      bool accepted = false;
      switch (type) {
        case DCD_STUDY:
          if (k == DCD_PATIENT) patient = r, accepted = true;
          else if (k == DCD_STUDY) nothing = accepted = true;
          break;
        case DCD_SERIES:
          if (k == DCD_PATIENT) patient = r, accepted = true;
          else if (k == DCD_STUDY) study = r, accepted = true;
          else if (k == DCD_SERIES) nothing = accepted = true;
          break;
        case DCD_IMAGE:
          if (k == DCD_PATIENT) patient = r, accepted = true;
          else if (k == DCD_STUDY) study = r, accepted = true;
          else if (k == DCD_SERIES) series = r, accepted = true;
          else if (k == DCD_IMAGE) nothing = accepted = true;
          break;
        case DCD_RESULTS:
          if (k == DCD_PATIENT) patient = r, accepted = true;
          else if (k == DCD_STUDY) study = r, accepted = true;
          else if (k == DCD_RESULTS) nothing = accepted = true;
          break;
        case DCD_INTERPRETATION:
          if (k == DCD_PATIENT) patient = r, accepted = true;
          else if (k == DCD_STUDY) study = r, accepted = true;
          else if (k == DCD_RESULTS) results = r, accepted = true;
          else if (k == DCD_INTERPRETATION) nothing = accepted = true;
          break;
        default:
          break;
      }
      // Reached for a parent that cannot stand above the type, such as a series given for a study
      // search.
      if (!accepted) return DCD_BAD_RECORD;
    }
  }
  if (nothing) return DCD_OK;

  // The nearest parent given decides where the walk begins. The depth passed to findDescendant is
  // the number of levels between start and target: from the root (0) to an image (4) it is 4, from
  // a patient (1) it is 3.
  auto start = [&]() -> DCDcore* {
    switch (type) {
      case DCD_PATIENT: return firstChildOfType(DCD_PATIENT);
      case DCD_STUDY: return patient ? patient->firstChildOfType(DCD_STUDY) : findDescendant(DCD_STUDY, 2);
      case DCD_SERIES:
        return study ? study->firstChildOfType(DCD_SERIES)
                     : patient ? patient->findDescendant(DCD_SERIES, 2) : findDescendant(DCD_SERIES, 3);
      case DCD_IMAGE:
        return series ? series->firstChildOfType(DCD_IMAGE)
               : study ? study->findDescendant(DCD_IMAGE, 2)
               : patient ? patient->findDescendant(DCD_IMAGE, 3) : findDescendant(DCD_IMAGE, 4);
      case DCD_RESULTS:
        return study ? study->firstChildOfType(DCD_RESULTS)
                     : patient ? patient->findDescendant(DCD_RESULTS, 2) : findDescendant(DCD_RESULTS, 3);
      case DCD_INTERPRETATION:
        return results ? results->firstChildOfType(DCD_INTERPRETATION)
               : study ? study->findDescendant(DCD_INTERPRETATION, 2)
               : patient ? patient->findDescendant(DCD_INTERPRETATION, 3) : findDescendant(DCD_INTERPRETATION, 4);
      default: return nullptr;
    }
  };
  // Has to cover the same range as start(). With the direct parent known, siblings are enough;
  // otherwise the tree walk is bounded by the nearest parent given, or by the root, so it cannot
  // run into another patient's or study's records.
  auto nextOf = [&](DCDcore* c) -> DCDcore* {
    switch (type) {
      case DCD_PATIENT: return c->nextOfType(DCD_PATIENT);
      case DCD_STUDY: return patient ? c->nextOfType(DCD_STUDY) : c->nextInTree(DCD_STUDY, this);
      case DCD_SERIES:
        return study ? c->nextOfType(DCD_SERIES) : c->nextInTree(DCD_SERIES, patient ? patient : this);
      case DCD_IMAGE:
        return series ? c->nextOfType(DCD_IMAGE)
                      : c->nextInTree(DCD_IMAGE, study ? study : patient ? patient : static_cast<DCDcore*>(this));
      case DCD_RESULTS:
        return study ? c->nextOfType(DCD_RESULTS) : c->nextInTree(DCD_RESULTS, patient ? patient : this);
      case DCD_INTERPRETATION:
        return results ? c->nextOfType(DCD_INTERPRETATION)
                       : c->nextInTree(DCD_INTERPRETATION,
                                       study ? study : patient ? patient : static_cast<DCDcore*>(this));
      default: return nullptr;
    }
  };
  // operator_ outlives a candidate, so for these types it is cleared after each test, before a
  // date of the next record is compared with a leftover operator.
  bool resetsAfter = type == DCD_SERIES || type == DCD_IMAGE || type == DCD_RESULTS || type == DCD_INTERPRETATION;
  for (DCDcore* c = previous ? nextOf(previous) : start(); c; c = nextOf(c)) {
    if (type == DCD_PATIENT) operator_.reset();
    bool ok = testCandidate(type, c, args, i);
    if (resetsAfter) operator_.reset();
    if (ok) {
      *inout = c;
      if (type == DCD_PATIENT) operator_.reset();
      return DCD_OK;
    }
  }
  if (type == DCD_PATIENT) operator_.reset();
  return DCD_OK;
}

int DCDdicomdir::findPatient(DCDcore** inout, const DCDqueryArgs& args) { return search(DCD_PATIENT, inout, args); }
int DCDdicomdir::findStudy(DCDcore** inout, const DCDqueryArgs& args) { return search(DCD_STUDY, inout, args); }
int DCDdicomdir::findSeries(DCDcore** inout, const DCDqueryArgs& args) { return search(DCD_SERIES, inout, args); }
int DCDdicomdir::findImage(DCDcore** inout, const DCDqueryArgs& args) { return search(DCD_IMAGE, inout, args); }
int DCDdicomdir::findResult(DCDcore** inout, const DCDqueryArgs& args) { return search(DCD_RESULTS, inout, args); }
int DCDdicomdir::findInterpretation(DCDcore** inout, const DCDqueryArgs& args) {
  return search(DCD_INTERPRETATION, inout, args);
}

void DCDdicomdir::clearQuery() { queryKeys_.clear(); }

int DCDdicomdir::addQueryKey(uint32_t tag, const char* text) {
  if (queryKeys_.size() >= kMaxQueryKeys) return DCD_BAD_RECORD;
  std::string value = text ? text : "";
  // These two dates are stored as an operator entry followed by the date. "-20240131" becomes
  // NotAbove and "20240131"; a leading '+' or no sign gives NotBelow.
  if (tag == 0x00080020 || tag == 0x00080023) {
    // Both entries must fit, otherwise neither is stored: with nine entries present a date is
    // refused while another key still goes in.
    if (queryKeys_.size() + 2 > kMaxQueryKeys) return DCD_BAD_RECORD;
    uint32_t op = !value.empty() && value[0] == '-' ? DCDoperator::NotAbove : DCDoperator::NotBelow;
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) value.erase(0, 1);
    queryKeys_.push_back({op, true, std::string()});
  }
  queryKeys_.push_back({tag, false, std::move(value)});
  return DCD_OK;
}

// The texts are handed over as pointers into queryKeys_, so do not add or clear keys while the
// result is in use. The parent goes in front because search() reads parent pairs only at the
// start.
DCDqueryArgs DCDdicomdir::storedArgs(uint32_t parentKey, DCDcore* parent) const {
  DCDqueryArgs args;
  args.reserve(queryKeys_.size() + 1);
  if (parent) args.emplace_back(parentKey, parent);
  for (const QueryKey& k : queryKeys_) {
    if (k.noValue)
      args.emplace_back(k.key, int32_t{0});
    else
      args.emplace_back(k.key, k.value.c_str());
  }
  return args;
}

int DCDdicomdir::queryBelow(int32_t type, uint32_t parentKey, DCDcore* parent, DCDcore** inout) {
  // An empty query is refused instead of matching everything. *inout is cleared so that a loop
  // over the hits ends here as well.
  if (queryKeys_.empty() || queryKeys_.size() > kMaxQueryKeys) {
    if (inout) *inout = nullptr;
    return DCD_BAD_RECORD;
  }
  return search(type, inout, storedArgs(parentKey, parent));
}

// To list all hits, start with *inout null and pass it back unchanged until it comes back null. A
// null parent widens the search to the whole file set.
int DCDdicomdir::queryNextPatient(DCDcore** inout) { return queryBelow(DCD_PATIENT, 0, nullptr, inout); }
int DCDdicomdir::queryNextStudy(DCDcore* patient, DCDcore** inout) {
  return queryBelow(DCD_STUDY, DCD_PATIENT, patient, inout);
}
int DCDdicomdir::queryNextSeries(DCDcore* study, DCDcore** inout) {
  return queryBelow(DCD_SERIES, DCD_STUDY, study, inout);
}
int DCDdicomdir::queryNextResult(DCDcore* study, DCDcore** inout) {
  return queryBelow(DCD_RESULTS, DCD_STUDY, study, inout);
}
int DCDdicomdir::queryNextImage(DCDcore* series, DCDcore** inout) {
  return queryBelow(DCD_IMAGE, DCD_SERIES, series, inout);
}

bool DCDdicomdir::isKnownRecordType(const char* text) const {
  // The names below are compared whole, unlike the prefix test in DCDnewRecord: "SERIES " with a
  // trailing space is not known here.
  if (!text || !exists()) return false;
  for (const char* t : {"PATIENT", "STUDY", "SERIES", "ITEM", "IMAGE", "INTERPRETATION"})
    if (std::strcmp(text, t) == 0) return true;
  return false;
}
