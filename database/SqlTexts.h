#pragma once

// Every SQL text the data module runs, in one place. Parameters are named
// (:ProID) and always bound, never pasted into the text.
namespace SqlTexts {

// The printer list of PrinterInfo; new printers are inserted through it.
// Every printer once, ProfileName NULL without a profile. Written as a LEFT
// JOIN from the printers (the same rows as "tblProfiles RIGHT JOIN
// tblPrinterInfo"): SQLite plans that form as one pass over the printers in
// stored order, and a single printer (refreshRow) as one key look-up.
inline constexpr const char *PrinterList =
    "SELECT tblPrinterInfo.PrinterID, tblPrinterInfo.PrinterStatus, tblPrinterInfo.IPByte1, "
    "tblPrinterInfo.IPByte2, tblPrinterInfo.IPByte3, tblPrinterInfo.IPByte4, "
    "tblPrinterInfo.PrinterName, tblPrinterInfo.PrinterLocation, tblPrinterInfo.PrinterType, "
    "tblPrinterInfo.FirmwareVersion, tblProfiles.ProfileName, tblPrinterInfo.New\n"
    "FROM tblPrinterInfo LEFT JOIN tblProfiles ON tblProfiles.ProfileID = tblPrinterInfo.ProfileID";

// The order of the relay-agent table: by the four address bytes.
inline constexpr const char *RelayAgentOrder = "Byte1, Byte2, Byte3, Byte4";

// Saved queries with parameters.
inline constexpr const char *qryProfileSetList =
    "SELECT tblOID.OID, tblOID.ObjectType, tblProfileDetails.ProfileValue "
    "FROM tblProfileDetails INNER JOIN tblOID ON tblOID.OIDID = tblProfileDetails.OidID "
    "WHERE tblProfileDetails.ProfileID = :ProID "
    "ORDER BY tblProfileDetails.DetailsID";

inline constexpr const char *qryEMailLookup =
    "SELECT tblEMailOptions.EMailOptID, tblEMailOptions.PrinterID, tblPrinterInfo.PrinterName, "
    "tblPrinterInfo.PrinterLocation, tblEMailOptions.EMailEnabled, tblEMailOptions.ColdStart, "
    "tblEMailOptions.HeadUp, tblEMailOptions.NoPaper, tblEMailOptions.Recalibrating, "
    "tblEMailOptions.RecalFailed, tblEMailOptions.RecalSucc, tblEMailOptions.Online, "
    "tblEMailOptions.RibbonOut "
    "FROM tblEMailOptions INNER JOIN tblPrinterInfo ON tblPrinterInfo.PrinterID = tblEMailOptions.PrinterID "
    "WHERE tblPrinterInfo.IPByte1 = :IPByte1 AND tblPrinterInfo.IPByte2 = :IPByte2 "
    "AND tblPrinterInfo.IPByte3 = :IPByte3 AND tblPrinterInfo.IPByte4 = :IPByte4";

// Every printer's recipients as RecipList reads them; the mail lookup keeps
// the rows of one printer in the order read.
inline constexpr const char *RecipientLinks = "SELECT EMailOptID, RecipAddr FROM qryRecipList";

// Every printer's address bytes, in the order the address list dataset
// reads qryIPList: the view reads these same columns of the same table with
// nothing to filter or sort, so SQLite walks the table the same way.
inline constexpr const char *StatusAddresses =
    "SELECT PrinterID, IPByte1, IPByte2, IPByte3, IPByte4 FROM tblPrinterInfo";

inline constexpr const char *qryStatusUpdate =
    "UPDATE tblPrinterInfo SET PrinterStatus = :UpdValue WHERE PrinterID = :PrinterID";

// Statements of the data module itself.
inline constexpr const char *ResetAllStatus = "UPDATE tblPrinterInfo SET PrinterStatus = 'Unknown'";
inline constexpr const char *ClearProfile = "UPDATE tblPrinterInfo SET ProfileID = NULL WHERE ProfileID = ?";
inline constexpr const char *ClearPrinterProfile = "UPDATE tblPrinterInfo SET ProfileID = NULL WHERE PrinterID = ?";

// The failures of the last firmware upload.
inline constexpr const char *AnyUploadError = "SELECT 1 FROM tblUploadErrors LIMIT 1";
inline constexpr const char *ClearUploadErrors = "DELETE FROM tblUploadErrors";
inline constexpr const char *InsertUploadError =
    "INSERT INTO tblUploadErrors (IPAddr, FileName, ErrorMsg, ErrorTime) VALUES (?, ?, ?, ?)";

// The printer inventory's own writes and look-ups (PrinterStore).
inline constexpr const char *PrinterStored = "SELECT PrinterID FROM tblPrinterInfo WHERE PrinterID = ?";
inline constexpr const char *UpdatePrinterIdentity =
    "UPDATE tblPrinterInfo SET PrinterName = ?, PrinterLocation = ?, PrinterType = ?, FirmwareVersion = ?, "
    "IPByte1 = ?, IPByte2 = ?, IPByte3 = ?, IPByte4 = ? WHERE PrinterID = ?";
// A printer an identity answer found for the first time (PrinterIdentityStore).
inline constexpr const char *InsertNewPrinter =
    "INSERT INTO tblPrinterInfo (PrinterID, PrinterStatus, IPByte1, IPByte2, IPByte3, IPByte4, PrinterName, "
    "PrinterLocation, PrinterType, FirmwareVersion, New) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char *MarkAllNew = "UPDATE tblPrinterInfo SET New = ?";
inline constexpr const char *AssignProfileAt =
    "UPDATE tblPrinterInfo SET ProfileID = ? WHERE IPByte1 = ? AND IPByte2 = ? AND IPByte3 = ? AND IPByte4 = ?";
inline constexpr const char *DeletePrinter = "DELETE FROM tblPrinterInfo WHERE PrinterID = ?";
inline constexpr const char *DeleteAllPrinters = "DELETE FROM tblPrinterInfo";

// Schema updates: the missing-table probe and the record table.
// Whether the file holds the printer table: a file without it is no printer database.
inline constexpr const char *PrinterTableExists =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tblPrinterInfo' COLLATE NOCASE";
inline constexpr const char *DBUpdatesProbe = "UPDATE tblDBUpdates SET xyz = 12";
inline constexpr const char *CreateDBUpdates =
    "CREATE TABLE tblDBUpdates (UpdateName VARCHAR(11) CONSTRAINT PK_UpdateName PRIMARY KEY)";

// The report library's datasets, read on a connection of its own.
// The printer list with every printer once, whether it has a profile or not;
// a NULL address byte gives an empty piece of IPAddr.
inline constexpr const char *ReportPrinterList =
    "SELECT tblPrinterInfo.PrinterID, tblPrinterInfo.IPByte1, tblPrinterInfo.IPByte2, "
    "tblPrinterInfo.IPByte3, tblPrinterInfo.IPByte4, tblPrinterInfo.PrinterName, "
    "tblPrinterInfo.PrinterLocation, tblPrinterInfo.PrinterType, tblPrinterInfo.FirmwareVersion, "
    "tblProfiles.ProfileName, tblPrinterInfo.New, "
    "COALESCE(CAST(tblPrinterInfo.IPByte1 AS TEXT), '') || '.' || COALESCE(CAST(tblPrinterInfo.IPByte2 AS TEXT), '') "
    "|| '.' || COALESCE(CAST(tblPrinterInfo.IPByte3 AS TEXT), '') || '.' || COALESCE(CAST(tblPrinterInfo.IPByte4 AS "
    "TEXT), '') AS IPAddr\n"
    "FROM tblPrinterInfo LEFT JOIN tblProfiles ON tblProfiles.ProfileID = tblPrinterInfo.ProfileID";

inline constexpr const char *ReportProfileListDetailed =
    "SELECT ProfileName, \"Desc\", OIDDesc, ProfileValue FROM qryProfileListDetailed";

// :Prefix is a LIKE pattern whose "%", "_" and backslash are escaped with a backslash.
inline constexpr const char *ReportProfileListDetailedByPrefix =
    "SELECT ProfileName, \"Desc\", OIDDesc, ProfileValue FROM qryProfileListDetailed "
    "WHERE ProfileName LIKE :Prefix ESCAPE '\\'";

inline constexpr const char *ReportUploadErrors = "SELECT IPAddr, FileName, ErrorMsg, ErrorTime FROM tblUploadErrors";

} // namespace SqlTexts
