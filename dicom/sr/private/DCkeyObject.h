// Key object selection documents: the referenced-instance tree (studies, series, instances in
// insertion order), the document with its header values, evidence and content tree, and the builder
// from a key-image note record.
#pragma once

#include <cstdint>
#include <string>

#include "BAdate.h"
#include "BAtree.h"
#include "DCcodedEntry.h"
#include "DCdataset.h"
#include "DCvalues.h"

struct _keyImageNoteOB;

namespace DCdata {

class SOPinstRef {
 public:
  class Instance : public BAtree {
   public:
    explicit Instance(const char* sopInstanceUid) : sopInstance_(sopInstanceUid ? sopInstanceUid : "") {}
    void setSopClassUid(const char* uid) { sopClass_ = uid ? uid : ""; }
    const char* sopClassUid() const { return sopClass_.c_str(); }
    const char* sopInstanceUid() const { return sopInstance_.c_str(); }
    // The SOP class is an image storage class / one of the waveform storage classes.
    bool isImage() const;
    bool isWaveform() const;
    Instance* next() const { return static_cast<Instance*>(getNext()); }
    int write(DCelement* sequence) const;

   private:
    std::string sopClass_;
    std::string sopInstance_;
  };

  class Series : public BAtree {
   public:
    explicit Series(const char* uid) : uid_(uid ? uid : "") {}
    const char* seriesInstanceUid() const { return uid_.c_str(); }
    // Optional texts, written only when not empty.
    std::string retrieveAeTitle, fileSetId, fileSetUid;
    // The first instance with the SOP Instance UID (exact comparison), else a new one appended;
    // null out of memory.
    Instance* findOrAddInstance(const char* sopInstanceUid);
    Instance* firstInstance() const { return static_cast<Instance*>(getFirstChild()); }
    Series* next() const { return static_cast<Series*>(getNext()); }
    int write(DCelement* sequence) const;

   private:
    std::string uid_;
  };

  class Study : public BAtree {
   public:
    explicit Study(const char* uid) : uid_(uid ? uid : "") {}
    const char* studyInstanceUid() const { return uid_.c_str(); }
    Series* findOrAddSeries(const char* uid);
    Series* firstSeries() const { return static_cast<Series*>(getFirstChild()); }
    Study* next() const { return static_cast<Study*>(getNext()); }
    int write(DCelement* sequence) const;

   private:
    std::string uid_;
  };

  SOPinstRef();
  ~SOPinstRef();
  SOPinstRef(const SOPinstRef&) = delete;
  SOPinstRef& operator=(const SOPinstRef&) = delete;

  Study* findOrAddStudy(const char* uid);
  Study* firstStudy() const;
  // Deletes every node and starts an empty root.
  void reset();
  // One item per study into the evidence sequence element; the first status other than 1 ends it.
  int write(DCelement* sequence) const;

 private:
  BAtree* root_;
};

class KeyObjectSelectionDocument {
 public:
  KeyObjectSelectionDocument() = default;
  virtual ~KeyObjectSelectionDocument();

  void setInstanceNumber(int32_t number) { instanceNumber_ = number; }
  // 0 to 10 select the titles 113000 to 113010; any other index Of Interest.
  void setTitleIndex(int32_t index) { titleIndex_ = index; }
  void setDescription(const char* text) { description_ = text ? text : ""; }
  void setObserverName(const DCdataVrPN& name) { observer_.assign(name); }
  void setContentDate(const BAdate& date) { static_cast<BAdate&>(contentDate_) = date; }
  void setContentTime(const BAtime& time) { static_cast<BAtime&>(contentTime_) = time; }
  void setObservationDateTime(const BAdateTime& value) { static_cast<BAdateTime&>(observation_) = value; }
  SOPinstRef& referencedInstances() { return references_; }

  int32_t instanceNumber() const { return instanceNumber_; }
  int32_t titleIndex() const { return titleIndex_; }

  // Writes the header values, the evidence sequence and the content tree at the node's level.
  // 1; 10 for a null node; 8 out of memory; a failing step's status.
  int write(DCrecord* node) const;

 private:
  int32_t instanceNumber_ = -1;
  DCdataVrDA contentDate_;
  DCdataVrTM contentTime_;
  int32_t titleIndex_ = 11;
  std::string description_;
  DCdataVrPN observer_;
  DCdataVrDT observation_;
  SOPinstRef references_;
};

}  // namespace DCdata

// The title index of a key-image reason (exact comparison); 0 (Of Interest) for null and any text
// not listed.
int IOkeyObjectTitleIndex(const char* reason);

// Writes a key-image note as a key object selection document into the context: SOP class and
// instance UIDs, then the document built from the note's fields and referenced-SOP records. 0 or -1.
int IOmakeKeyObjectDocument(_keyImageNoteOB* note, DCcontext* context);
