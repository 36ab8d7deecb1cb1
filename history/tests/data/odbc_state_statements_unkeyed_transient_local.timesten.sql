# Sample-state, count, delete and oldest-row statements of a single-instance TRANSIENT_LOCAL
# history without application acknowledgement or required subscriptions, table suffix
# 123456789ABCDEFGHIJKLMNOPQRS. The keyed statements are not made for it.
# Dialect: TimesTen, versions 11.2 and 12.1 alike ("SELECT FIRST 1" in the two limited queries).
# One statement per line: the history's field, then the prepared text in double quotes.
changeAppAckStateIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_appack=1 WHERE is_appack=0 AND is_durack=1 AND sample_state>=4 AND virtual_guid=? AND (virtual_sn >= ? AND virtual_sn <= ?)"
changeAppAckStateStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_appack=1 WHERE is_appack=0 AND virtual_guid=? AND (virtual_sn >= ? AND virtual_sn <= ?)"
changeDurAckStateIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_durack=1 WHERE is_appack=1 AND is_durack=0 AND sample_state>=4 AND virtual_guid=? AND (virtual_sn >= ? AND virtual_sn <= ?)"
changeDurAckStateStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_durack=1 WHERE is_durack=0 AND virtual_guid=? AND (virtual_sn >= ? AND virtual_sn <= ?)"
changeDurAckStateIfAckForProtocolStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_durack=1 WHERE is_appack=1 AND is_durack=0 AND sample_state>=4 AND (sn > ? AND sn <= ?)"
changeDurAckStateForProtocolStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET is_durack=1 WHERE is_durack=0 AND (sn > ? AND sn <= ?)"
changeKeepToKeepIfPossibleIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE is_appack=1 AND is_durack=1 AND sample_state=1 AND (sn >=? AND sn < ?)"
changeElapsedToKeepIfPossibleIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE is_appack=1 AND is_durack=1 AND sample_state=2 AND (sn>= ? AND sn < ?)"
changeKeepToNotElapsedForReclaimSnStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=3 WHERE sample_state=1 AND (sn >= ? AND sn < ?) "
changeKeepToPossibleForReclaimSnStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE sample_state=1 AND (sn >= ? AND sn < ?)"
changeElapsedToPossibleForReclaimSnStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE sample_state=2 AND (sn >= ? AND sn < ?)"
changeKeepToElapsedForKeepDurationStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=2 WHERE sample_state=1 AND writer_timestamp <= ? "
changeKeepToPossibleForKeepDurationStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE sample_state=1 AND writer_timestamp <= ? "
changeNotElapsedToPossibleForKeepDurationStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE sample_state=3 AND writer_timestamp <= ? "
changeKeepToKeepIfPossibleForKeepDurationIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE is_appack=1 AND is_durack=1 AND sample_state=1 AND writer_timestamp <= ? "
changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt "UPDATE WS123456789ABCDEFGHIJKLMNOPQRS SET sample_state=4 WHERE is_appack=1 AND is_durack=1 AND sample_state=3 AND writer_timestamp <= ? "
countNonReclaimableSamplesStmt "SELECT COUNT(*) FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE  is_durack=0 OR sample_state < 4"
countProtocolUnackedSamplesStmt "SELECT COUNT(*) FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE sample_state < 4"
deleteSampleStmt "DELETE FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE sn = ?"
findOldestKeepIfPossibleSampleStmt "SELECT sn FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE   is_durack=1 AND sample_state=4 ORDER BY sn ASC"
findOldestNonExpiredSampleStmt "SELECT FIRST 1 sn,writer_timestamp  FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE  (sample_state = 3 OR  sample_state = 1) AND writer_timestamp > ?  ORDER BY sn ASC"
findOldestNonReclaimableSampleStmt "SELECT FIRST 1 sn,writer_timestamp FROM WS123456789ABCDEFGHIJKLMNOPQRS WHERE   is_durack=0 OR sample_state < 4  ORDER BY sn ASC"
