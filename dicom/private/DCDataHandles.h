// Handle classes over the DC library's records, for the class-based code (DICOMDIR records, key
// objects, structured reports). Each operation forwards to one DC library function and returns its
// result unchanged; a handle holds nothing but its record. Only DCDataStream owns its record (the
// context, deleted with it); the other handles leave their record alone when destroyed.
//
//   DCDataStream ds;
//   ds.create(); ds.setPath("/data/IM1.dcm");
//   if (ds.readFile() == DC_OK) {
//     const char* uid = ds.getText(0x00080018);
//     DCelement* seq = ds.findElement(nullptr, 0x00081115, 0);
//     DCDataTag s(seq);
//     for (DCelement* it = s.findElement(nullptr, DC_TAG_ITEM, 0); it; it = s.findElement(it, DC_TAG_ITEM, 0)) {
//       DCDataTag item(it); ... item.getText(0x00081155) ...
//     }
//   }
//   ds.setFileMeta(); ds.writeFile();
#pragma once

#include <cstdint>
#include <cstdio>

struct BAstream;
struct DCrecord;
struct DCcontext;
struct DCelement;
struct DCvalue;

class DCDataCore {
 public:
  explicit DCDataCore(DCrecord* record = nullptr) : refCount_(1), record_(record) {}
  virtual ~DCDataCore() = default;
  DCDataCore(const DCDataCore&) = delete;
  DCDataCore& operator=(const DCDataCore&) = delete;

  virtual DCrecord* getHandle() const { return record_; }
  virtual bool isValid() const { return record_ != nullptr; }
  // Where the held record was read or written (its tag for an element); 0 for other records.
  int64_t fileOffset() const;
  int32_t refCount() const { return refCount_; }

 protected:
  int32_t refCount_;
  DCrecord* record_;
};

class DCDataValue : public DCDataCore {
 public:
  explicit DCDataValue(DCvalue* value = nullptr);
  virtual DCDataValue& attach(DCvalue* value);
  DCrecord* getHandle() const override { return record_; }
  DCvalue* value() const;

  virtual int setInt(int32_t value);
  virtual int setDate(const char* text);
  virtual int setTime(const char* text);
  virtual int setText(const char* text);
  virtual int setDouble(double value);
  virtual int setBytes(const void* bytes, int64_t count);
  virtual int setUShortValues(const uint16_t* values, int count);
  virtual int setIntValues(const uint32_t* values, int count);
  virtual int32_t getInt() const;
  virtual const char* getText() const;
  virtual const char* text() const;
  virtual double getDouble() const;
};

class DCDataSet : public DCDataCore {
 public:
  explicit DCDataSet(DCrecord* node = nullptr) : DCDataCore(node) {}
  virtual DCrecord* getNode() const { return record_; }

  // Readers search the node's whole subtree.
  virtual int valueCount(uint32_t tag) const;
  virtual int32_t getInt(uint32_t tag) const;
  virtual int32_t getIntAt(uint32_t tag, int n) const;
  virtual double getDoubleAt(uint32_t tag, int n) const;
  virtual double getDouble(uint32_t tag) const;
  virtual const char* getText(uint32_t tag) const;
  virtual const char* getTextAt(uint32_t tag, int n) const;
  virtual int64_t valueOffset(uint32_t tag) const;
  virtual int64_t valueLength(uint32_t tag) const;
  // Writers act on this level: the value is appended to the element, created when absent.
  virtual int addInt(uint32_t tag, int32_t value);
  virtual int addDate(uint32_t tag, const char* text);
  virtual int addTime(uint32_t tag, const char* text);
  virtual int addText(uint32_t tag, const char* text);
  virtual int addDouble(uint32_t tag, double value);
  virtual int addBytes(uint32_t tag, const void* bytes, int64_t count);
  virtual int addUShorts(uint32_t tag, const uint16_t* values, int count);
  virtual int addInts(uint32_t tag, const uint32_t* values, int count);
  virtual DCelement* createElement(uint32_t tag);
  virtual DCelement* addSequenceDelimiter();
  virtual DCelement* addItem();
  virtual DCelement* addItemDelimiter();
  virtual DCelement* findElement(DCrecord* start, uint32_t tag, int deep) const;
  virtual int encodePixelData(int mode);
  virtual int dump(int indentation, FILE* out) const;
};

class DCDataTag : public DCDataSet {
 public:
  explicit DCDataTag(DCrecord* node = nullptr) : DCDataSet(node) {}
  virtual DCDataTag& attach(DCrecord* node);
  DCrecord* getNode() const override { return record_; }
  // The element's first value (start null) or the one after `previous`; null at the end.
  virtual DCvalue* nextValue(DCvalue* previous) const;
  // Reads the element's values left in the file into memory from `stream`.
  virtual int loadValue(BAstream* stream);
};

class DCDataStream : public DCDataSet {
 public:
  DCDataStream() : DCDataSet(nullptr) {}
  ~DCDataStream() override;
  virtual DCcontext* getContext() const;
  virtual int create();
  virtual int close();
  virtual int setPath(const char* path);
  virtual void attachStream(BAstream* stream);
  virtual int readStream();
  virtual int readFile();
  virtual int writeStream();
  virtual int writeFile();
  virtual int writeMetaHeader(int version, const char* sopClass, const char* sopInstance, const char* transferSyntax,
                              const char* implementationClass, const char* implementationVersion,
                              const char* sourceAeTitle, const char* privateCreator, const char* privateInformation);
  virtual int setFileMeta();
  virtual int applyFileMeta();
  virtual int dump(FILE* out) const;
  using DCDataSet::dump;
};
